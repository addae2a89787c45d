#include "ui/dialogs/custom_login_fields.h"

#include "core/text/ascii.h"
#include "settings/enciphered_settings.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

constexpr std::string_view kServerKey = "custom_login:Server";

std::size_t Index(LoginField field) { return static_cast<std::size_t>(field); }

std::string_view AskKey(LoginField field) {
    switch (field) {
        case LoginField::DisplayName:
            return "custom_login:AskForDisplayName";
        case LoginField::Username:
            return "custom_login:AskForUsername";
        case LoginField::AuthorizationUsername:
            return "custom_login:AskForAuthorizationUsername";
        case LoginField::Password:
            return "custom_login:AskForPassword";
    }
    return {};
}

std::string_view OrderKey(LoginField field) {
    switch (field) {
        case LoginField::DisplayName:
            return "custom_login_dialog:order_login_display_name";
        case LoginField::Username:
            return "custom_login_dialog:order_login_user_name";
        case LoginField::AuthorizationUsername:
            return "custom_login_dialog:order_authorization_user";
        case LoginField::Password:
            return "custom_login_dialog:order_login_password";
    }
    return {};
}

std::string_view ForceKey(LoginField field) {
    switch (field) {
        case LoginField::DisplayName:
            return "custom_login:ForceDisplayNameEntry";
        case LoginField::Username:
            return "custom_login:ForceUsernameEntry";
        case LoginField::AuthorizationUsername:
            return "custom_login:ForceAuthorizationUsername";
        case LoginField::Password:
            return "custom_login:ForcePasswordEntry";
    }
    return {};
}

CVsString ReadStored(CSettingsStore& store, LoginField field) {
    const std::string key = RememberedKey(field);
    return field == LoginField::Password ? GetEncipheredSetting(store, key, "") : store.GetSetting(key, "");
}

}  // namespace

std::string_view LoginKeyWord(LoginField field) {
    switch (field) {
        case LoginField::DisplayName:
            return "DisplayName";
        case LoginField::Username:
            return "Username";
        case LoginField::AuthorizationUsername:
            return "AuthorizationUsername";
        case LoginField::Password:
            return "Password";
    }
    return {};
}

std::string RememberedKey(LoginField field) { return "custom_login:" + std::string(LoginKeyWord(field)); }

std::string LoginAccountKey(LoginField field, std::uint32_t account) {
    std::string key = "general:" + std::string(LoginKeyWord(field));
    if (account != 0) key += std::to_string(account);
    return key;
}

LoginMode ReadLoginMode(const CSettingsStore& store) {
    const CVsString server = store.GetSetting(kServerKey, "");
    if (EqualsNoCase(server.view(), "MEMORY")) return LoginMode::Memory;
    if (EqualsNoCase(server.view(), "REGISTRY")) return LoginMode::Registry;
    return LoginMode::Server;
}

std::size_t RowCount(LoginTemplate layout) {
    switch (layout) {
        case LoginTemplate::ThreeRows:
            return 3;
        case LoginTemplate::FourRows:
            return 4;
        case LoginTemplate::TwoRows:
        case LoginTemplate::DoNotAskAgain:
            return 2;
    }
    return 2;
}

std::size_t CustomLoginState::FieldCount() const {
    std::size_t count = 0;
    for (const bool asked : ask) count += asked ? 1 : 0;
    return count;
}

CustomLoginState LoadCustomLoginState(CSettingsStore& store) {
    CustomLoginState state;
    for (const LoginField field : kLoginFields) {
        state.ask[Index(field)] = store.GetSettingInt(AskKey(field), 0) != 0;
        state.remember[Index(field)] = state.ask[Index(field)] && !ReadStored(store, field).IsEmpty();
    }
    // Fewer than two fields make no login; a field added here starts unremembered.
    if (state.FieldCount() < 2) state.ask[Index(LoginField::Password)] = true;
    if (state.FieldCount() < 2) state.ask[Index(LoginField::Username)] = true;
    return state;
}

CVsString LoadLoginField(CSettingsStore& store, const CustomLoginState& state, LoginField field) {
    if (!state.ask[Index(field)] || !state.remember[Index(field)]) return {};
    return ReadStored(store, field);
}

LoginLayout ChooseLoginLayout(const CSettingsStore& store, const CustomLoginState& state) {
    LoginLayout chosen;
    const std::size_t count = state.FieldCount();
    chosen.layout = count >= 4   ? LoginTemplate::FourRows
                    : count == 3 ? LoginTemplate::ThreeRows
                                 : LoginTemplate::TwoRows;
    if (store.GetSettingInt("custom_login:DoNotAskAgainOption", 0) == 1) {
        chosen.layout = LoginTemplate::DoNotAskAgain;
        chosen.doNotAskAgain = ReadLoginMode(store) != LoginMode::Memory;
    }
    return chosen;
}

std::vector<LoginField> ArrangeLoginFields(const CSettingsStore& store, const CustomLoginState& state) {
    const std::size_t count = state.FieldCount();
    PerField<std::uint32_t> position{};
    for (const LoginField field : kLoginFields)
        if (state.ask[Index(field)])
            position[Index(field)] =
                store.GetSettingInt(OrderKey(field), static_cast<std::uint32_t>(Index(field)) + 1);
    bool valid = true;
    for (std::uint32_t k = 1; k <= count && valid; ++k) {
        std::size_t holders = 0;
        for (const std::uint32_t at : position) holders += at == k ? 1 : 0;
        valid = holders == 1;
    }
    std::vector<LoginField> order;
    if (valid) {
        for (std::uint32_t k = 1; k <= count; ++k)
            for (const LoginField field : kLoginFields)
                if (state.ask[Index(field)] && position[Index(field)] == k) order.push_back(field);
    }
    if (order.size() != count) {
        order.clear();
        for (const LoginField field : kLoginFields)
            if (state.ask[Index(field)]) order.push_back(field);
    }
    return order;
}

CVsString TrimLoginValue(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return CVsString(text);
}

CVsString CollapseDisplayName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return CVsString(std::move(out));
}

void ReadBackLoginValues(CustomLoginState& state, std::span<const LoginField> shown,
                         const PerField<CVsString>& edits) {
    for (const LoginField field : shown) {
        CVsString value = TrimLoginValue(edits[Index(field)].view());
        if (field == LoginField::DisplayName) value = CollapseDisplayName(value.view());
        state[field] = std::move(value);
    }
}

bool ForcedFieldsFilled(const CSettingsStore& store, const CustomLoginState& state,
                        std::span<const LoginField> shown) {
    for (const LoginField field : shown)
        if (store.GetSettingBool(ForceKey(field), true) && state[field].IsEmpty()) return false;
    return true;
}

void StoreLoginField(CSettingsStore& store, const CustomLoginState& state, LoginField field,
                     bool toRegistry) {
    const std::size_t at = Index(field);
    if (!state.ask[at]) return;
    const bool password = field == LoginField::Password;
    const std::string remembered = RememberedKey(field);
    if (!state.remember[at]) {
        store.RestoreSetting(remembered);
    } else if (password) {
        store.RestoreSetting(remembered);
        SetEncipheredSetting(store, remembered, state.values[at].view(), false);
    } else {
        store.SetSetting(remembered, state.values[at].view(), false);
    }

    const LoginMode mode = ReadLoginMode(store);
    if (!IsLocalMode(mode)) return;
    const std::string account = LoginAccountKey(field, store.GetSettingInt("custom_login:SaveToProxy", 0));
    const bool memoryOnly = !toRegistry && (mode == LoginMode::Memory || !state.remember[at]);
    store.RestoreSetting(account);
    if (password)
        SetEncipheredSetting(store, account, state.values[at].view(), memoryOnly);
    else
        store.SetSetting(account, state.values[at].view(), memoryOnly);
}

void StoreLoginFields(CSettingsStore& store, const CustomLoginState& state, bool doNotAskAgainOption) {
    // The box chooses between the two local modes. When a login server is configured its address stays:
    // writing a mode over it would end the server login for good.
    if (doNotAskAgainOption && IsLocalMode(ReadLoginMode(store)))
        store.SetSetting(kServerKey, state.doNotAskAgain ? "REGISTRY" : "MEMORY", false);
    const bool toRegistry = doNotAskAgainOption && state.doNotAskAgain;
    for (const LoginField field : kLoginFields) StoreLoginField(store, state, field, toRegistry);
}

std::string LoginServerKey(std::uint32_t server) {
    return server <= 1 ? std::string(kServerKey) : std::string(kServerKey) + std::to_string(server);
}

std::optional<std::uint32_t> NextLoginServer(const CSettingsStore& store, std::uint32_t failed) {
    const std::uint32_t next = failed + 1;
    if (next < 2 || store.GetSetting(LoginServerKey(next), "").IsEmpty()) return std::nullopt;
    return next;
}

std::optional<std::filesystem::path> FindLoginHelpFile(const CSettingsStore& store,
                                                       const std::filesystem::path& programFolder,
                                                       std::span<const std::filesystem::path> allowed) {
    const CVsString name = store.GetSetting("custom_login:HelpLocalFileName", "");
    if (name.IsEmpty()) return std::nullopt;
    std::string relative = name.str();
    for (char& c : relative)
        if (c == '\\') c = '/';
    const std::filesystem::path file = (programFolder / relative).lexically_normal();
    if (!IsFileInFolders(file, allowed)) return std::nullopt;
    return file;
}

}  // namespace ringwell
