#include "settings/settings_sources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/enciphered_settings.h"
#include "settings/registry_upgrade.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

void WriteFile(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }

class Sources : public SettingsTest {
  protected:
    Sources() { std::filesystem::create_directories(program_); }

    CSettingsLoader Loader(std::string_view builtIn = "") {
        SettingsSources sources;
        sources.builtInIni = builtIn;
        sources.programFolder = program_;
        sources.userFolder = folder_.ringwell();
        sources.fetch = [this](const CVsString& url) -> std::optional<std::string> {
            fetched_.push_back(url.str());
            return backup_;
        };
        return CSettingsLoader(*store_, std::move(sources));
    }

    testing::TempFolder programFolder_;
    std::filesystem::path program_ = programFolder_.path() / "bin";
    std::optional<std::string> backup_;
    std::vector<std::string> fetched_;
};

TEST_F(Sources, EachSourceOverridesTheOnesBefore) {
    store_->memory().SetAt("stale:key", CVsString("x"));
    WriteFile(program_ / "Tessel.ini", "[s]\nb=program\nc=program\nd=program\ne=program");
    WriteFile(
        folder_.ringwell() / "Tessel.ini",
        "[s]\nc=user\nd=user\ne=user\n[language]\nini_file=Language_Test.ini\n"
        "[message_window_settings]\nBackupCheckForMessagesURL=\"https://backup.invalid/?x=1$cookies$\"");
    WriteFile(program_ / "Language_Test.ini", "[s]\nd=language\ne=language");
    SetEncipheredSetting(*store_, "cookies:cookie1", "c v", false);
    backup_ = "[s]\ne=backup";

    auto loader = Loader("[s]\na=builtin\nb=builtin\nc=builtin\nd=builtin\ne=builtin");
    EXPECT_TRUE(loader.LoadIniFile());
    const struct {
        const char* key;
        const char* source;
    } expected[] = {
        {"s:a", "builtin"}, {"s:b", "program"}, {"s:c", "user"}, {"s:d", "language"}, {"s:e", "backup"}};
    for (const auto& e : expected) EXPECT_EQ(store_->GetSetting(e.key, ""), e.source) << e.key;
    EXPECT_FALSE(store_->memory().Contains("stale:key"));
    EXPECT_EQ(fetched_, std::vector<std::string>{"https://backup.invalid/?x=1&cookie1=c%20v"});
    EXPECT_TRUE(loader.problems().empty());
    EXPECT_EQ(store_->GetSetting("general:UpgradedRegistryAtPrivateBuildNumber", ""), "1103v");
}

TEST_F(Sources, OnlyTheBackupTextMayReplaceAPermanentValue) {
    WriteFile(program_ / "Tessel.ini", "[permanent]\ns:p=1\n[s]\np=program\nq=program");
    WriteFile(folder_.ringwell() / "Tessel.ini",
              "[s]\np=user\nq=user\n[message_window_settings]\nBackupCheckForMessagesURL=u");
    backup_ = "[s]\np=backup";
    Loader().LoadSettingsSources(SettingsStage::BuiltIn);
    EXPECT_EQ(store_->GetSetting("s:p", ""), "backup");
    EXPECT_EQ(store_->GetSetting("s:q", ""), "user");
}

TEST_F(Sources, TheLanguageFileIsABareNameLookedForInTheUsersFolderFirst) {
    WriteFile(folder_.ringwell() / "language_x.ini", "[s]\nfrom=user");
    WriteFile(program_ / "language_x.ini", "[s]\nfrom=program");
    WriteFile(programFolder_.path() / "outside.ini", "[s]\nfrom=outside");
    const struct {
        const char* name;
        const char* from;
    } cases[] = {{"language_x.ini", "user"}, {"../outside.ini", "none"}, {"..", "none"}, {"default", "none"}};
    for (const auto& c : cases) {
        Restart();
        const std::string builtIn = "[language]\nini_file=\"" + std::string(c.name) + "\"";
        auto loader = Loader(builtIn);
        ::testing::internal::CaptureStderr();
        loader.LoadSettingsSources(SettingsStage::BuiltIn);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(store_->GetSetting("s:from", "none"), c.from) << c.name;
        EXPECT_EQ(loader.problems().size(), std::string_view(c.name).find('.') == 0 ? 1U : 0U) << c.name;
    }
}

TEST_F(Sources, ADamagedOrUnreadableIniIsReportedAndLosesNothing) {
    WriteFile(program_ / "Tessel.ini", "[general]\nDomain=example.org\nDisplayName=\"Ann");
    std::filesystem::create_directory(folder_.ringwell() / "Tessel.ini");  // cannot be read as a file
    WriteFile(program_ / "lang.ini", "[s]\nlanguage=loaded");
    auto loader = Loader("[language]\nini_file=lang.ini\n[general]\nUsername=builtin");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(loader.LoadIniFile());
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store_->GetSetting("general:Domain", ""), "example.org");
    EXPECT_EQ(store_->GetSetting("general:DisplayName", ""), "Ann");
    EXPECT_EQ(store_->GetSetting("general:Username", ""), "builtin");
    EXPECT_EQ(store_->GetSetting("s:language", ""), "loaded");
    ASSERT_EQ(loader.problems().size(), 2U);
    EXPECT_NE(loader.problems()[0].Find((program_ / "Tessel.ini").string() + "\" line 3"), -1)
        << loader.problems()[0].str();
    EXPECT_NE(loader.problems()[1].Find("could not be read"), -1) << loader.problems()[1].str();
    EXPECT_NE(log.find("line 3"), std::string::npos);
}

// An INI file from another build: the user is asked whether to remove it, and start-up goes on only once
// it is gone and what is left is of this build.
TEST_F(Sources, AnOutOfDateIniFileIsRemovedOnlyWhenTheUserSaysYes) {
    const auto user = folder_.ringwell() / "Tessel.ini";
    const struct {
        const char* what;
        bool headless;
        bool answer;
        bool programIniOutOfDate;
        bool started;
        bool removed;
        bool errorShown;
    } cases[] = {
        {"headless", true, false, false, false, false, false},
        {"no", false, false, false, false, false, false},
        {"yes", false, true, false, true, true, false},
        {"yes, but another old file stays", false, true, true, false, true, true},
    };
    for (const auto& c : cases) {
        Restart();
        WriteFile(user, "[general]\nPrivateBuildNumber=1000\n");
        std::filesystem::remove(program_ / "Tessel.ini");
        if (c.programIniOutOfDate) WriteFile(program_ / "Tessel.ini", "[general]\nPrivateBuildNumber=999\n");
        std::vector<std::string> asked;
        std::vector<std::string> errors;
        int mutexes = 0;
        SettingsSources sources;
        sources.builtInIni = "[general]\nPrivateBuildNumber=1103v\n";
        sources.programFolder = program_;
        sources.userFolder = folder_.ringwell();
        sources.isCurrentBuild = [](std::string_view build) { return build == "1103v"; };
        sources.beforeQuestion = [&mutexes] { ++mutexes; };
        if (!c.headless) {
            sources.ask = [&](std::string_view title, std::string_view text) {
                asked.push_back(std::string(title) + "|" + std::string(text));
                return c.answer;
            };
        }
        sources.showError = [&errors](std::string_view title, std::string_view text) {
            errors.push_back(std::string(title) + "|" + std::string(text));
        };
        CSettingsLoader loader(*store_, std::move(sources));
        EXPECT_EQ(loader.LoadIniFile(), c.started) << c.what;
        EXPECT_EQ(!std::filesystem::exists(user), c.removed) << c.what;
        EXPECT_EQ(mutexes, 1) << c.what;
        const std::string quoted = "\"" + user.string() + "\"";
        if (c.headless) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1U) << c.what;
            EXPECT_EQ(asked[0], "Tessel INI file out of date|Your local INI file " + quoted +
                                    " is out of date.\r\nPlease remove this file or update to the latest INI "
                                    "file before continuing.\r\n\r\nWould you like to have this INI file "
                                    "automatically removed?");
        }
        if (c.errorShown) {
            EXPECT_EQ(errors, std::vector<std::string>{"Tessel INI file error|Could not remove INI file " +
                                                       quoted + "."});
        } else {
            EXPECT_TRUE(errors.empty()) << c.what;
        }
    }
}

TEST_F(Sources, RectanglesAndColours) {
    SetSettingRect(*store_, "main_window", {1, -2, 240, 295}, true);
    EXPECT_EQ(GetSettingRect(*store_, "main_window"), (SettingRect{1, -2, 240, 295}));
    EXPECT_EQ(GetSettingRect(*store_, "absent"), SettingRect{});
    LoadIni("[text]\nr=300\nb=0");
    EXPECT_EQ(GetSettingColor(*store_, "text", 0x00AABBCC), 0x0000BB2CU);
}

class Upgrade : public SettingsTest {
  protected:
    CSettingsRegistry machine_{RegistryRoot::LocalMachine, std::string(kDefaultSettingsRoot)};
    const CSettingsRegistry& user() const { return OnDisk(); }
};

TEST_F(Upgrade, RenamesMovesAndMarks) {
    user().Write("general:RegistrationServer3", RegistryValue::String("sip.example.org"));
    user().Write("settings:AudioDeviceID", RegistryValue::Dword(2));
    user().Write("general:PrivateBuildNumber", RegistryValue::Dword(1103));
    user().Write("general:UseInternalIP4", RegistryValue::Dword(1));
    machine_.Write("general:Domain", RegistryValue::String("example.org"));
    machine_.Write("general:Path", RegistryValue::String("x", RegistryType::ExpandString));
    UpgradeRegistry(*store_);

    EXPECT_EQ(user().Read("general:ProxyServer3"), RegistryValue::String("sip.example.org"));
    EXPECT_FALSE(user().Read("general:RegistrationServer3"));
    EXPECT_EQ(user().Read("settings:SpeakerAudioDeviceID"), RegistryValue::Dword(2));
    EXPECT_EQ(user().Read("settings:MicrophoneAudioDeviceID"), RegistryValue::Dword(2));
    EXPECT_FALSE(user().Read("settings:AudioDeviceID"));
    EXPECT_EQ(user().Read("general:PrivateBuildNumber"), RegistryValue::String("1103"));
    EXPECT_FALSE(user().Read("general:UseInternalIP4"));
    EXPECT_EQ(user().Read("general:Domain"), RegistryValue::String("example.org"));
    EXPECT_FALSE(machine_.Read("general:Domain"));
    EXPECT_TRUE(machine_.Read("general:Path"));
    EXPECT_EQ(user().Read("general:UpgradedRegistryAtPrivateBuildNumber"), RegistryValue::String("1103v"));

    // Once marked, it does not run again.
    user().Write("general:RegistrationServer", RegistryValue::String("later"));
    UpgradeRegistry(*store_);
    EXPECT_TRUE(user().Read("general:RegistrationServer"));
}

TEST_F(Upgrade, AValueWhoseCopyFailedStaysWhereItWas) {
    machine_.Write("general:Domain", RegistryValue::String("example.org"));
    std::filesystem::create_directory(folder_.ringwell() / "current-user.registry.tmp");
    ::testing::internal::CaptureStderr();
    UpgradeRegistry(*store_);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(machine_.Read("general:Domain"), RegistryValue::String("example.org"));
}

}  // namespace
}  // namespace ringwell
