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

// False when the verb is not one of the five or its argument asks for nothing.
bool RunVerb(CSettingsStore& store, std::string_view verb, const std::string& key, const CVsString& argument,
             bool memoryOnly, bool allowUnlock) {
    if (EqualsNoCase(verb, "dword")) {
        if (argument.IsEmpty()) return false;
        store.SetSettingInt(key, ParseSettingDword(argument.view()), memoryOnly);
    } else if (EqualsNoCase(verb, "string")) {
        store.SetSetting(key, argument.view(), memoryOnly);
    } else if (EqualsNoCase(verb, "password")) {
        SetEncipheredSetting(store, key, argument.view(), memoryOnly);
    } else if (EqualsNoCase(verb, "delete")) {
        if (ParseSettingDword(argument.view()) == 0) return false;
        store.RestoreSetting(key);
    } else if (EqualsNoCase(verb, "unlock")) {
        if (!allowUnlock || ParseSettingDword(argument.view()) == 0) return false;
        store.ClearPermanentSetting(key);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::size_t ExecuteSettingsCommand(CSettingsStore& store, std::string_view prefix,
                                   const SettingsMap& commands, const SettingsMenuTarget* menuTarget,
                                   bool allowUnlock) {
    std::size_t carriedOut = 0;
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
                ++carriedOut;
            }
            continue;
        }
        const bool memoryOnly = EqualsNoCase(storeName, "memory");
        if (!memoryOnly && !EqualsNoCase(storeName, "registry")) continue;
        const auto verbAndName = SplitAtColon(command);
        if (!verbAndName) continue;
        const auto [verb, name] = *verbAndName;
        if (verb.empty() || name.empty()) continue;
        if (RunVerb(store, verb, std::string(section) + ":" + std::string(name), entry.value, memoryOnly,
                    allowUnlock))
            ++carriedOut;
    }
    return carriedOut;
}

std::size_t ApplySettingsCommands(CSettingsStore& store, std::string_view prefix,
                                  const SettingsMenuTarget* menuTarget) {
    CVsSingleLock guard(store.lock());
    const SettingsMap commands = store.memory();
    return ExecuteSettingsCommand(store, prefix, commands, menuTarget, false);
}

std::size_t ApplySettingsCommands(std::string_view prefix, const SettingsMenuTarget* menuTarget) {
    auto* store = GetSettingsStore();
    return store != nullptr ? ApplySettingsCommands(*store, prefix, menuTarget) : 0;
}

}  // namespace ringwell
