#include "settings/settings_commands.h"

#include <optional>
#include <utility>

#include "core/text/ascii.h"
#include "settings/enciphered_settings.h"
#include "settings/setting_number.h"
#include "settings/settings_accessors.h"

namespace ringwell {

namespace {

std::optional<std::pair<std::string_view, std::string_view>> SplitAtColon(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

void RunVerb(CSettingsStore& store, std::string_view verb, const std::string& key, const CVsString& argument,
             bool memoryOnly, bool allowUnlock) {
    if (EqualsNoCase(verb, "dword")) {
        if (!argument.IsEmpty()) store.SetSettingInt(key, ParseSettingDword(argument.view()), memoryOnly);
    } else if (EqualsNoCase(verb, "string")) {
        store.SetSetting(key, argument.view(), memoryOnly);
    } else if (EqualsNoCase(verb, "password")) {
        SetEncipheredSetting(store, key, argument.view(), memoryOnly);
    } else if (EqualsNoCase(verb, "delete")) {
        if (ParseSettingDword(argument.view()) != 0) store.RestoreSetting(key);
    } else if (EqualsNoCase(verb, "unlock")) {
        if (allowUnlock && ParseSettingDword(argument.view()) != 0) store.ClearPermanentSetting(key);
    }
}

}  // namespace

void ExecuteSettingsCommand(CSettingsStore& store, std::string_view prefix, const SettingsMap& commands,
                            const SettingsMenuTarget* menuTarget, bool allowUnlock) {
    for (const auto& entry : commands) {
        const auto sectionAndRest = SplitAtColon(entry.key.view());
        if (!sectionAndRest) continue;
        auto [section, rest] = *sectionAndRest;
        if (section.empty() || EqualsNoCase(section, "_no_section")) continue;
        if (!prefix.empty()) {
            if (section.size() < prefix.size() || !EqualsNoCase(section.substr(0, prefix.size()), prefix))
                continue;
            section.remove_prefix(prefix.size());
        }
        if (rest.empty()) continue;
        const auto storeAndRest = SplitAtColon(rest);
        if (!storeAndRest) continue;
        const auto [storeName, command] = *storeAndRest;
        if (menuTarget != nullptr && *menuTarget && EqualsNoCase(storeName, "menu")) {
            if (ParseSettingDword(entry.value.view()) != 0) {
                (*menuTarget)(CVsString(std::string(command) + ":" + std::string(section)));
            }
            continue;
        }
        const bool memoryOnly = EqualsNoCase(storeName, "memory");
        if (!memoryOnly && !EqualsNoCase(storeName, "registry")) continue;
        const auto verbAndName = SplitAtColon(command);
        if (!verbAndName) continue;
        const auto [verb, name] = *verbAndName;
        if (verb.empty() || name.empty()) continue;
        RunVerb(store, verb, std::string(section) + ":" + std::string(name), entry.value, memoryOnly,
                allowUnlock);
    }
}

void ApplySettingsCommands(CSettingsStore& store, std::string_view prefix,
                           const SettingsMenuTarget* menuTarget) {
    CVsSingleLock guard(store.lock());
    const SettingsMap commands = store.memory();
    ExecuteSettingsCommand(store, prefix, commands, menuTarget, false);
}

void ApplySettingsCommands(std::string_view prefix, const SettingsMenuTarget* menuTarget) {
    if (auto* store = GetSettingsStore()) ApplySettingsCommands(*store, prefix, menuTarget);
}

}  // namespace ringwell
