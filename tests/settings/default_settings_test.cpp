#include <gtest/gtest.h>

#include "resources/embedded_ini.h"
#include "settings/codec_settings.h"
#include "settings/settings_text_loader.h"
#include "settings/ui_messages.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

class DefaultSettings : public SettingsTest {
  protected:
    DefaultSettings() {
        problems_ = LoadSettingsText(resources::DefaultSettingsIni(), store_->memory(), true, false);
    }
    std::vector<CVsString> problems_;
};

TEST_F(DefaultSettings, LoadCleanlyWithTheDocumentedDefaults) {
    EXPECT_TRUE(problems_.empty());
    EXPECT_EQ(resources::FindEmbeddedIni("default.ini"), resources::DefaultSettingsIni());
    EXPECT_EQ(static_cast<std::int32_t>(store_->GetSettingInt("general:ShouldRegister", 0)), -1);
    EXPECT_EQ(store_->GetSettingInt("hosts:ListenSIPPort", 0), 5060U);
    EXPECT_EQ(store_->GetSettingInt("settings:TotalLines", 0), 2U);
    EXPECT_EQ(static_cast<std::int32_t>(store_->GetSettingInt("settings:RingAudioDeviceID", 0)), -2);
    EXPECT_EQ(store_->GetSetting("general:PrivateBuildNumber", "x"), "0");
}

TEST_F(DefaultSettings, EveryUserInterfaceMessageHasAnEnglishText) {
    for (std::uint32_t id = 0; id < kUiMessageKeys.size(); ++id) {
        EXPECT_FALSE(LookupUiMessage(*store_, id).IsEmpty()) << kUiMessageKeys[id];
    }
    EXPECT_EQ(store_->GetSetting("ui_messages:FirewallSymmetricNAT", ""), "Symmetric NAT");
}

TEST_F(DefaultSettings, ListTwoCodecsAndKeepFourMoreReady) {
    ASSERT_EQ(GetCodecCount(*store_), 2U);
    EXPECT_EQ(GetCodecSection(*store_, 0), "g711u");
    EXPECT_EQ(GetCodecSection(*store_, 1), "g729");
    EXPECT_EQ(GetCodecIndexByMagic(*store_, 18), 1U);
    EXPECT_EQ(GetCodecRtpMap(*store_, 0), "pcmu/8000");
    for (const char* section : {"g711a", "gsm", "Speex", "iLBC"}) {
        EXPECT_FALSE(store_->GetSetting(std::string(section) + ":RTPMap", "").IsEmpty()) << section;
    }
}

TEST_F(DefaultSettings, NameNoServer) {
    // A fresh phone contacts nobody: no value is a host name, a link or an address other than "any".
    const auto looksLikeHost = [](std::string_view value) {
        return value.find("//") != std::string_view::npos ||
               (value.find('.') != std::string_view::npos && value != "0.0.0.0");
    };
    int checked = 0;
    for (const auto& entry : store_->memory()) {
        if (entry.key.view().starts_with("ui_messages:")) continue;
        EXPECT_FALSE(looksLikeHost(entry.value.view())) << entry.key.str() << "=" << entry.value.str();
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

}  // namespace
}  // namespace ringwell
