#include "settings/enciphered_settings.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string_view>

#include "settings/setting_cipher_key.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

class Enciphered : public SettingsTest {
  protected:
    [[nodiscard]] std::filesystem::path KeyFile() const {
        return folder_.ringwell() / kSettingCipherKeyFileName;
    }
};

TEST_F(Enciphered, ASavedPasswordSurvivesARestartAndIsInNoFileInTheClear) {
    const std::string password = "correct horse battery staple";
    ::testing::internal::CaptureStderr();
    SetEncipheredSetting(*store_, "general:Password", password, false);
    Restart();
    EXPECT_EQ(GetEncipheredSetting(*store_, "general:Password", ""), password);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find(password), std::string::npos);

    EXPECT_EQ(AllFiles().find(password), std::string::npos);
    EXPECT_EQ(AllFiles().find("horse"), std::string::npos);
    const auto stored = store_->ReadBinary("general:Password");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size() % 24, 0U);
    EXPECT_GE(stored->size(), kEncipheredBlockSize);

    struct stat status {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

// Each replacement of the settings file is one rename onto its name: counting them tells how many
// moments the disk saw.
int FileReplacements(const std::filesystem::path& folder, const std::function<void()>& work) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO) < 0) return -1;
    work();
    int count = 0;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && std::string_view(event->name) == "current-user.registry") ++count;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    return count;
}

// A new password replaces the stored one in a single write: were the old one removed first, a phone
// killed between the two writes would lose it.
TEST_F(Enciphered, ANewPasswordReplacesTheOldInOneWrite) {
    LoadIni("[general]\nPassword=from-ini");
    SetEncipheredSetting(*store_, "general:Password", "first", false);
    store_->Flush();
    const int writes = FileReplacements(folder_.ringwell(), [&] {
        SetEncipheredSetting(*store_, "general:Password", "second", false);
        store_->Flush();
    });
    EXPECT_EQ(writes, 1);
    Restart();
    EXPECT_EQ(GetEncipheredSetting(*store_, "general:Password", ""), "second");
}

TEST_F(Enciphered, EachInstallationHasItsOwnKey) {
    SetEncipheredSetting(*store_, "general:Password", "secret", false);
    const auto first = store_->ReadBinary("general:Password");
    const auto firstKey = testing::FileText(KeyFile());
    EXPECT_EQ(firstKey.size(), kSettingCipherKeyLength + 1);

    std::filesystem::remove(KeyFile());
    Restart();
    SetEncipheredSetting(*store_, "general:Password", "secret", false);
    EXPECT_NE(testing::FileText(KeyFile()), firstKey);
    EXPECT_NE(store_->ReadBinary("general:Password"), first);
}

TEST_F(Enciphered, AValueUnderAnotherKeyReadsAsAbsent) {
    SetEncipheredSetting(*store_, "general:Password", "secret", false);
    { std::ofstream(KeyFile()) << std::string(kSettingCipherKeyLength, 'k') << "\n"; }
    Restart();
    LoadIni("[general]\nPassword=from-ini");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetEncipheredSetting(*store_, "general:Password", ""), "from-ini");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not be deciphered"), std::string::npos);
}

TEST_F(Enciphered, ADamagedKeyFileIsKeptAsideAndReplaced) {
    { std::ofstream(KeyFile()) << "short"; }
    ::testing::internal::CaptureStderr();
    SetEncipheredSetting(*store_, "s:p", "v", false);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::FileText(KeyFile().string() + ".unreadable"), "short");
    Restart();
    EXPECT_EQ(GetEncipheredSetting(*store_, "s:p", ""), "v");
}

TEST_F(Enciphered, LengthsPermanenceAndMemoryWrites) {
    const std::string longValue(1500, 'x');
    SetEncipheredSetting(*store_, "s:long", longValue, false);
    EXPECT_EQ(GetEncipheredSetting(*store_, "s:long", ""), longValue.substr(0, kEncipheredValueLimit));

    // An empty value is stored (as zeros) and reads as the memory value or the default.
    LoadIni("[s]\nempty=plain");
    SetEncipheredSetting(*store_, "s:empty", "", false);
    EXPECT_TRUE(store_->ReadBinary("s:empty"));
    EXPECT_EQ(GetEncipheredSetting(*store_, "s:empty", "d"), "plain");

    // A permanent key never reads the registry.
    SetEncipheredSetting(*store_, "s:pinned", "stored", false);
    LoadIni("[s]\npinned=ini\n[permanent]\ns:pinned=1");
    EXPECT_EQ(GetEncipheredSetting(*store_, "s:pinned", ""), "ini");

    // Memory-only: the stored value goes, the plain text holds in memory.
    SetEncipheredSetting(*store_, "s:long", "typed", true);
    EXPECT_FALSE(store_->ReadBinary("s:long"));
    EXPECT_EQ(GetEncipheredSetting(*store_, "s:long", ""), "typed");
}

TEST_F(Enciphered, WithoutAUserFolderNothingIsStoredInTheClear) {
    // The user's folder cannot be made: a file stands where it would go.
    testing::TempFolder elsewhere;
    { std::ofstream(elsewhere / "blocked") << "x"; }
    ::setenv("XDG_CONFIG_HOME", (elsewhere / "blocked").c_str(), 1);
    Restart();
    ::testing::internal::CaptureStderr();
    SetEncipheredSetting(*store_, "general:Password", "secret", false);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept until the phone closes"),
              std::string::npos);
    EXPECT_EQ(GetEncipheredSetting(*store_, "general:Password", ""), "secret");
    EXPECT_EQ(testing::FileText(elsewhere / "blocked"), "x");
}

}  // namespace
}  // namespace ringwell
