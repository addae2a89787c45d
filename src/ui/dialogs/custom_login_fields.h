// What the custom login dialog decides, apart from its widgets: which fields it asks for and in what
// order, how their values are remembered and written to the account, and which login server comes next.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

// The four fields, in their fixed order.
enum class LoginField : std::uint8_t {
    DisplayName = 0,
    Username = 1,
    AuthorizationUsername = 2,
    Password = 3
};
inline constexpr std::size_t kLoginFieldCount = 4;
inline constexpr std::array<LoginField, kLoginFieldCount> kLoginFields = {
    LoginField::DisplayName, LoginField::Username, LoginField::AuthorizationUsername, LoginField::Password};

// "DisplayName", "Username", "AuthorizationUsername", "Password".
[[nodiscard]] std::string_view LoginKeyWord(LoginField field);
// "custom_login:" and the key word: the remembered value.
[[nodiscard]] std::string RememberedKey(LoginField field);
// The account setting that a local-mode login writes: "general:" and the key word, with the account
// number appended unless it is 0.
[[nodiscard]] std::string LoginAccountKey(LoginField field, std::uint32_t account);

// Where a login goes: kept in memory, kept in the registry, or checked by login servers.
enum class LoginMode { Memory, Registry, Server };
[[nodiscard]] LoginMode ReadLoginMode(const CSettingsStore& store);
[[nodiscard]] inline bool IsLocalMode(LoginMode mode) { return mode != LoginMode::Server; }

// The dialog templates by number of rows.
enum class LoginTemplate : std::uint32_t {
    TwoRows = 401,
    ThreeRows = 402,
    FourRows = 403,
    DoNotAskAgain = 404
};
[[nodiscard]] std::size_t RowCount(LoginTemplate layout);

template <typename T>
using PerField = std::array<T, kLoginFieldCount>;

struct CustomLoginState {
    PerField<bool> ask{};
    PerField<bool> remember{};
    PerField<CVsString> values{};
    bool doNotAskAgain = false;
    // A login request is out; the dialog waits for its reply.
    bool waiting = false;
    [[nodiscard]] std::size_t FieldCount() const;
    [[nodiscard]] CVsString& operator[](LoginField field) { return values[static_cast<std::size_t>(field)]; }
    [[nodiscard]] const CVsString& operator[](LoginField field) const {
        return values[static_cast<std::size_t>(field)];
    }
};

// Start-up: the ask flags, the remember flags, and at least two fields asked.
[[nodiscard]] CustomLoginState LoadCustomLoginState(CSettingsStore& store);
// The remembered value of an asked and remembered field, else empty.
[[nodiscard]] CVsString LoadLoginField(CSettingsStore& store, const CustomLoginState& state,
                                       LoginField field);

// The template for the state, and the do-not-ask-again box's first state (nothing when the option is off).
struct LoginLayout {
    LoginTemplate layout = LoginTemplate::TwoRows;
    std::optional<bool> doNotAskAgain;
};
[[nodiscard]] LoginLayout ChooseLoginLayout(const CSettingsStore& store, const CustomLoginState& state);

// The asked fields in display order: the order keys when they number the fields 1 to the count exactly
// once each, else the fixed order.
[[nodiscard]] std::vector<LoginField> ArrangeLoginFields(const CSettingsStore& store,
                                                         const CustomLoginState& state);

// A display name on one line with single spaces.
[[nodiscard]] CVsString CollapseDisplayName(std::string_view text);
// Trims blanks, line feeds and tabs from both ends.
[[nodiscard]] CVsString TrimLoginValue(std::string_view text);

// The edits' texts into the values, trimmed, the display name on one line. Only the fields that have a
// row are read; the others keep their stored values.
void ReadBackLoginValues(CustomLoginState& state, std::span<const LoginField> shown,
                         const PerField<CVsString>& edits);

// OK may be pressed: no shown field that is forced is empty.
[[nodiscard]] bool ForcedFieldsFilled(const CSettingsStore& store, const CustomLoginState& state,
                                      std::span<const LoginField> shown);

// After OK: the mode setting (only a local mode is rewritten, so a login server's address is never lost),
// then the four fields.
void StoreLoginFields(CSettingsStore& store, const CustomLoginState& state, bool doNotAskAgainOption);
void StoreLoginField(CSettingsStore& store, const CustomLoginState& state, LoginField field, bool toRegistry);

// The setting that names login server n (1 is the first).
[[nodiscard]] std::string LoginServerKey(std::uint32_t server);
// The server after the failed one, when one is set.
[[nodiscard]] std::optional<std::uint32_t> NextLoginServer(const CSettingsStore& store, std::uint32_t failed);

// The help file, when its name is set and it lies, resolved, in one of the folders.
[[nodiscard]] std::optional<std::filesystem::path> FindLoginHelpFile(
    const CSettingsStore& store, const std::filesystem::path& programFolder,
    std::span<const std::filesystem::path> allowed);

}  // namespace ringwell
