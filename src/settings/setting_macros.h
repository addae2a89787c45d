// Expands the dollar macros that the provider's URLs and form texts carry ("$NAT$", "$dword:KEY$",
// "$string:KEY$", "$password:KEY$", "$language$", "$cookies$") with current values, each escaped so that
// the result can go into a URL or a form body unchanged, and so that no inserted value can form a macro.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

// Letters, digits and - _ . ! ~ * ' ( ) stay; every other byte becomes "%" and two lower-case hex digits.
[[nodiscard]] CVsString EscapeMacroValue(std::string_view value);

// The first five macros, in the order above; a macro without its closing "$" stays, with the later ones of
// its kind.
[[nodiscard]] CVsString ExpandSettingMacros(CSettingsStore& store, std::string_view text, std::uint32_t nat);
// "$cookies$": "&cookie1=...&cookie2=..." from the enciphered cookie settings.
[[nodiscard]] CVsString ExpandCookiesMacro(CSettingsStore& store, std::string_view text);
[[nodiscard]] CVsString BuildCookieQuery(CSettingsStore& store);

// The language name that "$language$" stands for: "German" for "Language_German.ini", else "default".
[[nodiscard]] CVsString GetLanguageName(CSettingsStore& store);

// The same on the program's store.
[[nodiscard]] CVsString ExpandSettingMacros(std::string_view text, std::uint32_t nat);
[[nodiscard]] CVsString ExpandCookiesMacro(std::string_view text);
[[nodiscard]] CVsString BuildCookieQuery();

}  // namespace ringwell
