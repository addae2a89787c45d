#include "settings/setting_macros.h"

#include <functional>

#include "core/text/ascii.h"
#include "core/text/percent_escape.h"
#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"

namespace ringwell {

namespace {

constexpr std::string_view kNatMacro = "$NAT$";
constexpr std::string_view kLanguageMacro = "$language$";
constexpr std::string_view kCookiesMacro = "$cookies$";
constexpr std::string_view kLanguagePrefix = "Language_";
constexpr std::string_view kDefaultCookiePrefix = "cookies:cookie";

// Replaces each complete macro of one kind by the escaped value of the setting it names, starting again
// from the front after each, until one has no closing "$".
void ExpandNamed(std::string& text, std::string_view opening,
                 const std::function<CVsString(std::string_view)>& valueOf) {
    for (;;) {
        const auto start = text.find(opening);
        if (start == std::string::npos) return;
        const auto nameStart = start + opening.size();
        const auto close = text.find('$', nameStart);
        if (close == std::string::npos) return;
        const auto value =
            EscapeMacroValue(valueOf(std::string_view(text).substr(nameStart, close - nameStart)));
        text.replace(start, close + 1 - start, value.view());
    }
}

void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
    for (auto at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

}  // namespace

CVsString EscapeMacroValue(std::string_view value) {
    return CVsString(PercentEscape(value, kUnreservedAlphabet));
}

CVsString GetLanguageName(CSettingsStore& store) {
    const auto file = store.GetSetting("language:ini_file", "");
    if (file.IsEmpty() || file.EqualsNoCase("default")) return CVsString("default");
    // The file name without folder and suffix; either separator may come from an older store.
    std::string_view name = file.view();
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.size() < kLanguagePrefix.size() ||
        !EqualsNoCase(name.substr(0, kLanguagePrefix.size()), kLanguagePrefix)) {
        return CVsString("default");
    }
    name.remove_prefix(kLanguagePrefix.size());
    return name.empty() ? CVsString("default") : CVsString(name);
}

CVsString ExpandSettingMacros(CSettingsStore& store, std::string_view text, std::uint32_t nat) {
    if (text.empty()) return {};
    CVsSingleLock guard(store.lock());
    std::string out(text);
    if (out.find(kNatMacro) != std::string::npos) {
        ReplaceAll(out, kNatMacro, EscapeMacroValue(CVsString::FromUInt(nat).view()).view());
    }
    ExpandNamed(out, "$dword:", [&](std::string_view key) {
        return CVsString::FromUInt(store.GetSettingInt(key, 0));
    });
    ExpandNamed(out, "$string:", [&](std::string_view key) { return store.GetSetting(key, ""); });
    ExpandNamed(out,
                "$password:", [&](std::string_view key) { return GetEncipheredSetting(store, key, ""); });
    if (out.find(kLanguageMacro) != std::string::npos) {
        ReplaceAll(out, kLanguageMacro, EscapeMacroValue(GetLanguageName(store).view()).view());
    }
    return CVsString(std::move(out));
}

CVsString BuildCookieQuery(CSettingsStore& store) {
    CVsSingleLock guard(store.lock());
    CVsString prefix = store.GetSetting("settings:plugin", "");
    if (prefix.IsEmpty()) prefix = CVsString(kDefaultCookiePrefix);
    std::string query;
    for (std::uint32_t n = 1;; ++n) {
        const auto number = CVsString::FromUInt(n);
        const auto cookie = GetEncipheredSetting(store, (prefix + number).view(), "");
        if (cookie.IsEmpty()) break;
        query += "&cookie";
        query += number.view();
        query += '=';
        query += EscapeMacroValue(cookie.view()).view();
    }
    return CVsString(std::move(query));
}

CVsString ExpandCookiesMacro(CSettingsStore& store, std::string_view text) {
    if (text.empty() || text.find(kCookiesMacro) == std::string_view::npos) return CVsString(text);
    std::string out(text);
    ReplaceAll(out, kCookiesMacro, BuildCookieQuery(store).view());
    return CVsString(std::move(out));
}

CVsString ExpandSettingMacros(std::string_view text, std::uint32_t nat) {
    auto* store = GetSettingsStore();
    return store != nullptr ? ExpandSettingMacros(*store, text, nat) : CVsString(text);
}

CVsString ExpandCookiesMacro(std::string_view text) {
    auto* store = GetSettingsStore();
    return store != nullptr ? ExpandCookiesMacro(*store, text) : CVsString(text);
}

CVsString BuildCookieQuery() {
    auto* store = GetSettingsStore();
    return store != nullptr ? BuildCookieQuery(*store) : CVsString();
}

}  // namespace ringwell
