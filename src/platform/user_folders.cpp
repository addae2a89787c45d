#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace ringwell::platform {
namespace {

std::optional<std::filesystem::path> HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

// The XDG rules: the variable when it holds an absolute path, else the fallback under the home folder.
std::optional<std::filesystem::path> BaseFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return std::filesystem::path(value);
    auto home = HomeFolder();
    if (!home) return std::nullopt;
    return *home / fallback;
}

// Makes the folder, whose parent exists, with mode 0700.
std::optional<std::filesystem::path> MakePrivateFolder(std::filesystem::path folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    // A folder made by hand, or by an older version, may let others in; settings are the user's alone.
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

// Makes the folder and its parents; the phone's own folder gets 0700 because it holds the settings,
// passwords among them.
std::optional<std::filesystem::path> EnsurePrivateFolder(std::optional<std::filesystem::path> base) {
    if (!base) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(*base, error);
    if (error) return std::nullopt;
    return MakePrivateFolder(*base / "ringwell");
}

}  // namespace

std::optional<std::filesystem::path> ConfigBaseFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> UserFolder() { return EnsurePrivateFolder(ConfigBaseFolder()); }

std::optional<std::filesystem::path> StarterLockFolder(const std::filesystem::path& userFolder) {
    return MakePrivateFolder(userFolder / kStarterLockFolderName);
}

std::optional<std::filesystem::path> CacheFolder() {
    return EnsurePrivateFolder(BaseFolder("XDG_CACHE_HOME", ".cache"));
}

}  // namespace ringwell::platform
