#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/random_bytes.h"
#include "temp_folder.h"

namespace ringwell::platform {
namespace {

TEST(UserFolders, FollowTheXdgVariablesAndArePrivate) {
    testing::TempUserFolder home;
    const auto folder = UserFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, home.ringwell());
    struct stat info {};
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    ::chmod(folder->c_str(), 0755);
    ASSERT_EQ(UserFolder(), folder);
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U) << "a folder others could enter is closed again";

    ::setenv("XDG_CACHE_HOME", home.path().c_str(), 1);
    EXPECT_EQ(CacheFolder(), home.ringwell());
    ::unsetenv("XDG_CACHE_HOME");
}

TEST(UserFolders, RelativeVariableFallsBackToTheHomeFolder) {
    testing::TempFolder home;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(UserFolder(), home.path() / ".config" / "ringwell");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(RandomBytes, FillsEveryByte) {
    // 4096 random bytes that are all zero would mean nothing was written.
    std::vector<std::byte> bytes(4096);
    ASSERT_TRUE(FillRandomBytes(bytes));
    EXPECT_NE(std::count(bytes.begin(), bytes.end(), std::byte{0}), 4096);
    EXPECT_TRUE(FillRandomBytes({}));
}

}  // namespace
}  // namespace ringwell::platform
