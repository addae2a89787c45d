#include "sip/message/load_account_settings.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <string>

#include "platform/temp_folder.h"
#include "settings/enciphered_settings.h"
#include "settings/settings_store.h"
#include "settings/settings_text_loader.h"

namespace ringwell {
namespace {

// Settings from a table; a number is read from its text.
class TableSettings final : public ISettingsReader {
  public:
    explicit TableSettings(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    [[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override {
        const auto it = values_.find(std::string(key));
        return CVsString(it != values_.end() ? std::string_view(it->second) : defaultValue);
    }
    [[nodiscard]] std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override {
        const auto it = values_.find(std::string(key));
        if (it == values_.end()) return defaultValue;
        std::int32_t value = 0;
        const auto* end = it->second.data() + it->second.size();
        return std::from_chars(it->second.data(), end, value).ptr == end ? value : defaultValue;
    }

    // Enciphered values live in the same table under their own keys, as the store keeps them apart.
    [[nodiscard]] PasswordReader Passwords() const {
        return [this](std::string_view key) { return GetSetting("enciphered/" + std::string(key), ""); };
    }

    std::map<std::string, std::string> values_;
};

bool Load(const TableSettings& settings, std::int32_t account, CSipAccount& record, bool lenient,
          bool& changed) {
    return LoadAccountSettings(settings, settings.Passwords(), account, record, lenient, changed);
}

const std::map<std::string, std::string> kComplete = {
    {"general:DisplayName", "Alice  Smith"}, {"general:Username", "alice, al"},
    {"general:Domain", "d1.example"},        {"general:ProxyServer", "pbx1:5070"},
    {"general:OutboundSIPProxy", "out1"},    {"general:VoiceMailServer", "8000@pbx1"},
    {"general:DialPrefixes", "a,b,c;d,,f"},  {"general:ShouldRegister", "0"},
    {"general:UseVoiceMail", "0"},           {"enciphered/general:Password", "s3cret pw"},
};

TEST(LoadAccountSettings, ACompleteAccountFillsEveryField) {
    const TableSettings settings(kComplete);
    CSipAccount record;
    bool changed = false;
    ASSERT_TRUE(Load(settings, 0, record, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(record.IsModified());
    EXPECT_EQ(record.GetDisplayName(), "Alice Smith");
    EXPECT_EQ(record.GetUsernames(), "alice,al");
    EXPECT_EQ(record.GetDomain(), "d1.example");
    EXPECT_EQ(record.GetProxyServer(), "pbx1:5070");
    EXPECT_EQ(record.GetOutboundSIPProxy(), "out1");
    EXPECT_EQ(record.GetVoiceMailServer().Format(), "sip:8000@pbx1");
    EXPECT_EQ(record.GetDialPrefixes().size(), 6U);
    EXPECT_EQ(record.GetPassword(), "s3cret pw");
    EXPECT_EQ(record.GetShouldRegisterSwitch(), TriState::Off);
    EXPECT_FALSE(record.ShouldRegister());
    EXPECT_FALSE(record.GetUseVoiceMail());
    // Absent numbers take their defaults.
    EXPECT_TRUE(record.GetProxyServerEnabled());
    EXPECT_EQ(record.GetSendInternalIP(), TriState::Automatic);
    EXPECT_EQ(record.GetShouldUseOutboundSIPProxy(), TriState::Automatic);
    EXPECT_FALSE(record.GetDirectDialIP());
}

TEST(LoadAccountSettings, StrictAndLenientLoads) {
    using Values = std::map<std::string, std::string>;
    const struct {
        const char* name;
        Values values;
        std::int32_t account;
        bool lenient;
        bool loaded;
        const char* username;
    } cases[] = {
        {"missing user name", {{"general:DisplayName", "A"}, {"general:Domain", "d1"}}, 0, false, false, ""},
        {"missing user name, lenient",
         {{"general:DisplayName", "A"}, {"general:Domain", "d1"}},
         0,
         true,
         true,
         ""},
        {"missing display name", {{"general:Username", "a"}, {"general:Domain", "d1"}}, 0, false, false, ""},
        {"dials addresses directly",
         {{"general:DisplayName", "A"}, {"general:DirectDialIP", "1"}},
         0,
         false,
         true,
         ""},
        {"a domain with a port is refused",
         {{"general:DisplayName", "A"}, {"general:Username", "a"}, {"general:Domain", "d1:5070"}},
         0,
         false,
         false,
         ""},
        {"a refused domain, lenient",
         {{"general:DisplayName", "A"}, {"general:Username", "a"}, {"general:Domain", "d1:5070"}},
         0,
         true,
         true,
         "a"},
        {"a forwarding target that does not parse is no failure",
         {{"general:DisplayName", "A"},
          {"general:Username", "a"},
          {"general:Domain", "d1"},
          {"general:ForwardTo", "SIP:8000@pbx1"}},
         0,
         false,
         true,
         "a"},
        {"nothing stored", {}, 0, false, false, ""},
        {"nothing stored, lenient", {}, 0, true, true, ""},
        {"account 3 reads its own keys",
         {{"general:DisplayName3", "C"},
          {"general:Username3", "carol"},
          {"general:Domain3", "d3"},
          {"general:Username", "alice"}},
         3,
         false,
         true,
         "carol"},
        {"account 3 does not read account 0's keys", kComplete, 3, false, false, ""},
        {"no account has a negative number", kComplete, -1, true, false, ""},
    };
    for (const auto& c : cases) {
        const TableSettings settings(c.values);
        CSipAccount record;
        bool changed = true;
        EXPECT_EQ(Load(settings, c.account, record, c.lenient, changed), c.loaded) << c.name;
        EXPECT_EQ(record.GetUsername(), c.username) << c.name;
        if (!c.loaded) {
            EXPECT_FALSE(changed) << c.name;
            EXPECT_FALSE(record.IsConfigured()) << c.name;
            EXPECT_EQ(record.GetDisplayName(), "") << c.name;
        }
    }
}

TEST(LoadAccountSettings, ChangedTellsWhetherTheRecordChanged) {
    TableSettings settings(kComplete);
    CSipAccount record;
    bool changed = false;
    ASSERT_TRUE(Load(settings, 0, record, false, changed));
    ASSERT_TRUE(changed);

    ASSERT_TRUE(Load(settings, 0, record, false, changed));
    EXPECT_FALSE(changed) << "the same settings again";

    const std::pair<const char*, const char*> edits[] = {
        {"general:ShouldRegister", "-1"},
        {"general:ProxyServerEnabled", "0"},
        {"general:DirectDialIP", "1"},
        {"general:SendInternalIP", "1"},
        {"general:AuthorizationUsername", "auth"},
        {"general:Username", "alice"},  // the alias goes
        {"enciphered/general:Password", "other"},
    };
    for (const auto& [key, value] : edits) {
        settings.values_[key] = value;
        ASSERT_TRUE(Load(settings, 0, record, false, changed)) << key;
        EXPECT_TRUE(changed) << key;
        ASSERT_TRUE(Load(settings, 0, record, false, changed)) << key;
        EXPECT_FALSE(changed) << key << " read a second time";
    }

    // A strict load that fails clears the record and reports no change.
    settings.values_.erase("general:DisplayName");
    EXPECT_FALSE(Load(settings, 0, record, false, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(record.GetUsername(), "");
}

TEST(LoadAccountSettings, ReadsTheStoreAndDeciphersThePassword) {
    const testing::TempUserFolder folder;
    CSettingsStore store;
    LoadSettingsText(
        "[general]\nDisplayName=Bob\nUsername2=bob\nDisplayName2=Bob\nDomain2=d2.example\nShouldRegister2=-"
        "1\n"
        "SendInternalIP2=0\n",
        store.memory(), false, false);
    const std::string password = "correct horse battery staple";
    SetEncipheredSetting(store, "general:Password2", password, false);
    ASSERT_NE(store.ReadBinary("general:Password2"), std::nullopt) << "stored enciphered";

    ::testing::internal::CaptureStderr();
    CSipAccount record;
    bool changed = false;
    ASSERT_TRUE(LoadAccountSettings(store, 2, record, false, changed));
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("horse"), std::string::npos);
    EXPECT_TRUE(changed);
    EXPECT_EQ(record.GetPassword(), password);
    EXPECT_EQ(record.GetUsername(), "bob");
    EXPECT_EQ(record.GetShouldRegisterSwitch(), TriState::Automatic);
    EXPECT_TRUE(record.ShouldRegister());
    EXPECT_EQ(record.GetSendInternalIP(), TriState::Off);

    // Account 0 has a display name but no user name or domain.
    CSipAccount first;
    EXPECT_FALSE(LoadAccountSettings(store, 0, first, false, changed));
    EXPECT_TRUE(LoadAccountSettings(store, 0, first, true, changed));
    EXPECT_EQ(first.GetDisplayName(), "Bob");
    EXPECT_EQ(first.GetPassword(), "");
}

}  // namespace
}  // namespace ringwell
