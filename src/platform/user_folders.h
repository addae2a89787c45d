// Where the phone keeps its per-user files: the settings folder and the cache folder.
#pragma once

#include <filesystem>
#include <optional>

namespace ringwell::platform {

// $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config: the base of every program's settings.
// Not created. Nothing when no home folder is known.
[[nodiscard]] std::optional<std::filesystem::path> ConfigBaseFolder();

// $XDG_CONFIG_HOME/ringwell, else ~/.config/ringwell; created with mode 0700 when missing. Read from the
// environment on every call, so a test can point it elsewhere. Nothing when no home folder is known or the
// folder cannot be made.
[[nodiscard]] std::optional<std::filesystem::path> UserFolder();

// The folder of the locks that "-m=" names, inside the user's folder and created with mode 0700 when
// missing: apart from the phone's own files, so that no name given there can be the lock of one of them.
inline constexpr const char* kStarterLockFolderName = "starter-locks";
[[nodiscard]] std::optional<std::filesystem::path> StarterLockFolder(const std::filesystem::path& userFolder);

// $XDG_CACHE_HOME/ringwell, else ~/.cache/ringwell; created with mode 0700 when missing.
[[nodiscard]] std::optional<std::filesystem::path> CacheFolder();

}  // namespace ringwell::platform
