// Which file holds each root of the registry: both live in the user's folder.
#pragma once

#include <filesystem>
#include <optional>

namespace ringwell::platform {

// The user's own settings, and the settings that a shared machine would keep for every user. On this
// platform both belong to the user; they are kept apart because callers name them apart.
enum class RegistryRoot { CurrentUser, LocalMachine };

// "<user folder>/current-user.registry" or "<user folder>/local-machine.registry"; nothing without a
// user folder.
[[nodiscard]] std::optional<std::filesystem::path> RegistryFilePath(RegistryRoot root);

}  // namespace ringwell::platform
