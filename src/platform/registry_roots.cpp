#include "platform/registry_roots.h"

#include "platform/user_folders.h"

namespace ringwell::platform {

std::optional<std::filesystem::path> RegistryFilePath(RegistryRoot root) {
    auto folder = UserFolder();
    if (!folder) return std::nullopt;
    return *folder / (root == RegistryRoot::CurrentUser ? "current-user.registry" : "local-machine.registry");
}

}  // namespace ringwell::platform
