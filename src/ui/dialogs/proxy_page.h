// What one page of the proxy settings sheet shows and stores: the account settings of one proxy, read
// with the defaults that the accounts themselves use, checked, and written back field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ringwell {

inline constexpr std::size_t kProxyPageCount = 4;

// The text fields in the order of the binding: loading and saving walk them so.
enum class ProxyField : std::size_t {
    DisplayName,
    Username,
    Domain,
    AuthorizationUsername,
    Password,
    ProxyServer,
    OutboundProxy,
};
inline constexpr std::size_t kProxyFieldCount = 7;

// The tunnel switch is shared by every page and has a third state: decided automatically.
enum class BurrowUse : std::int32_t { Automatic = -1, Off = 0, On = 1 };

struct ProxyPageValues {
    std::array<std::string, kProxyFieldCount> texts;
    bool enabled = true;
    BurrowUse burrow = BurrowUse::Automatic;

    [[nodiscard]] const std::string& Text(ProxyField field) const {
        return texts[static_cast<std::size_t>(field)];
    }
    std::string& Text(ProxyField field) { return texts[static_cast<std::size_t>(field)]; }
    friend bool operator==(const ProxyPageValues&, const ProxyPageValues&) = default;
};

// The setting of a field on a page: the plain name on page 0, the name with the page number after it on
// pages 1 to 3 ("general:ProxyServer2" on the third page).
[[nodiscard]] std::string ProxyFieldKey(ProxyField field, std::size_t page);
[[nodiscard]] std::string ProxyEnabledKey(std::size_t page);
inline constexpr std::string_view kBurrowKey = "burrow:UseBurrow";

[[nodiscard]] ProxyPageValues LoadProxyPage(std::size_t page);

// What keeps a page from being stored: a display name, and a domain and a user name unless the account
// dials directly by address.
enum class ProxyPageProblem { MissingDisplayName, MissingDomain, MissingUsername };
[[nodiscard]] std::optional<ProxyPageProblem> CheckProxyPage(const ProxyPageValues& values, bool directDial);
// The settings key of the text that says what is missing.
[[nodiscard]] std::string_view ProblemTextKey(ProxyPageProblem problem);

// Writes what differs from the values the page was loaded with: a text, the password (enciphered) and
// each switch only when the user changed it, so that an untouched switch keeps its stored or automatic
// value. True when anything was written.
bool SaveProxyPage(std::size_t page, const ProxyPageValues& loaded, const ProxyPageValues& edited);

}  // namespace ringwell
