#include "sip/message/load_account_settings.h"

#include <string>

#include "core/thread/critical_section.h"
#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"
#include "settings/settings_store.h"

namespace ringwell {

namespace {

// A settings reader over one store rather than the program's.
class StoreReader final : public ISettingsReader {
  public:
    explicit StoreReader(CSettingsStore& store) : store_(store) {}

    [[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override {
        return store_.GetSetting(key, defaultValue);
    }
    // The store keeps 32-bit words; -1 is all ones there.
    [[nodiscard]] std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override {
        return static_cast<std::int32_t>(store_.GetSettingInt(key, static_cast<std::uint32_t>(defaultValue)));
    }

  private:
    CSettingsStore& store_;
};

using TextSetter = bool (CSipAccount::*)(std::string_view);

// Reads the account's keys one after another and stops at the first value a strict load cannot take.
class AccountLoad {
  public:
    AccountLoad(const ISettingsReader& settings, std::int32_t account, CSipAccount& record, bool lenient)
        : settings_(settings),
          suffix_(account > 0 ? std::to_string(account) : std::string()),
          record_(record),
          lenient_(lenient) {}

    [[nodiscard]] std::string Key(std::string_view key) const { return std::string(key) + suffix_; }
    [[nodiscard]] bool Failed() const { return failed_; }

    // A setter whose answer is not checked passes checked false.
    void Text(std::string_view key, TextSetter setter, bool checked = true) {
        if (!failed_) Take((record_.*setter)(settings_.GetSetting(Key(key), "").view()), checked);
    }
    void Take(bool usable, bool checked = true) {
        if (checked && !usable && !lenient_) failed_ = true;
    }
    [[nodiscard]] std::int32_t Number(std::string_view key, std::int32_t defaultValue) const {
        return settings_.GetSettingInt(Key(key), defaultValue);
    }
    [[nodiscard]] bool Flag(std::string_view key, bool defaultValue) const {
        return Number(key, defaultValue ? 1 : 0) != 0;
    }
    // Tri-state switches keep the number as stored; only 1 and 0 have a meaning of their own.
    [[nodiscard]] TriState Switch(std::string_view key) const {
        return static_cast<TriState>(Number(key, static_cast<std::int32_t>(TriState::Automatic)));
    }

  private:
    const ISettingsReader& settings_;
    std::string suffix_;
    CSipAccount& record_;
    bool lenient_;
    bool failed_ = false;
};

}  // namespace

bool LoadAccountSettings(const ISettingsReader& settings, const PasswordReader& passwords,
                         std::int32_t account, CSipAccount& record, bool lenient, bool& changed) {
    changed = false;
    if (account < 0) return false;
    record.SetModified(false);

    AccountLoad load(settings, account, record, lenient);
    load.Text("general:ServerAssignedGloballyUniqueAccountID", &CSipAccount::SetGloballyUniqueAccountID);
    load.Text("general:UpdateUserSettingsURL", &CSipAccount::SetUpdateUserSettingsURL);
    load.Text("general:ProviderWebURL", &CSipAccount::SetProviderWebURL);
    load.Text("general:ProxyServer", &CSipAccount::SetProxyServer);
    load.Text("general:OutboundSIPProxy", &CSipAccount::SetOutboundSIPProxy);
    if (!load.Failed()) record.SetProxyServerEnabled(load.Flag("general:ProxyServerEnabled", true));
    load.Text("general:Username", &CSipAccount::SetUsername);
    load.Text("general:AuthorizationUsername", &CSipAccount::SetAuthorizationUsername);
    load.Text("general:DisplayName", &CSipAccount::SetDisplayName);
    load.Text("general:Domain", &CSipAccount::SetDomain);
    load.Text("general:VoiceMailServer", &CSipAccount::SetVoiceMailServer);
    load.Text("general:ForwardTo", &CSipAccount::SetForwardTo, false);
    load.Text("general:DialPrefixes", &CSipAccount::SetDialPrefixes);
    if (!load.Failed()) {
        record.SetUseVoiceMail(load.Flag("general:UseVoiceMail", true));
        record.SetSendInternalIP(load.Switch("general:SendInternalIP"));
        record.SetShouldRegister(load.Switch("general:ShouldRegister"));
        record.SetShouldUseOutboundSIPProxy(load.Switch("general:ShouldUseOutboundSIPProxy"));
        record.SetDirectDialIP(load.Flag("general:DirectDialIP", false));
        // The password goes from the deciphered setting straight into the record, and nowhere else.
        load.Take(record.SetPassword(passwords(load.Key("general:Password")).view()));
    }

    if (load.Failed() || (!lenient && !record.IsConfigured())) {
        record.Clear();
        return false;
    }
    changed = record.IsModified();
    record.SetModified(false);
    return true;
}

bool LoadAccountSettings(CSettingsStore& store, std::int32_t account, CSipAccount& record, bool lenient,
                         bool& changed) {
    // One lock over the whole load, so that no writer on another thread leaves it half old, half new.
    CVsSingleLock guard(store.lock());
    const StoreReader settings(store);
    const PasswordReader passwords = [&store](std::string_view key) {
        return GetEncipheredSetting(store, key, "");
    };
    return LoadAccountSettings(settings, passwords, account, record, lenient, changed);
}

bool LoadAccountSettings(std::int32_t account, CSipAccount& record, bool lenient, bool& changed) {
    if (CSettingsStore* store = GetSettingsStore()) {
        return LoadAccountSettings(*store, account, record, lenient, changed);
    }
    const StoreSettingsReader defaults;
    const PasswordReader noPasswords = [](std::string_view) { return CVsString(); };
    return LoadAccountSettings(defaults, noPasswords, account, record, lenient, changed);
}

}  // namespace ringwell
