#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <system_error>

namespace ringwell::platform {

std::vector<std::filesystem::path> ModuleFolders() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = program.parent_path();
    return {(folder / RINGWELL_MODULE_FOLDER).lexically_normal(), folder};
}

ModuleEntry LoadModuleEntry(std::string_view fileName, const char* entry,
                            const std::vector<std::filesystem::path>& folders) {
    ModuleEntry found;
    found.error = std::string(fileName).append(": not found in the module folders");
    for (const auto& folder : folders) {
        const std::filesystem::path path = folder / fileName;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        // Local: the module's symbols resolve its own references and the program's, and are seen by no
        // module loaded later.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            found.error = why != nullptr ? why : path.string() + ": cannot be loaded";
            return found;
        }
        // Cleared first, so that a leftover error is not read as this look-up's.
        (void)::dlerror();
        found.address = ::dlsym(handle, entry);
        if (found.address == nullptr) {
            found.error = path.string().append(": has no ").append(entry);
            return found;
        }
        found.error.clear();
        return found;
    }
    return found;
}

}  // namespace ringwell::platform
