// The phone's own modules: shared objects with parts of the program that only some runs need, such as the
// window toolkit, loaded when first needed so that a run without them maps none of their libraries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ringwell::platform {

// Where the modules are looked for, in order: the program's module folder in its installed prefix
// (../lib/ringwell beside bin/), then the program's own folder, where the build puts them.
[[nodiscard]] std::vector<std::filesystem::path> ModuleFolders();

struct ModuleEntry {
    // The entry's address; null when the module or the entry was not found.
    void* address = nullptr;
    // Why not, for the trace.
    std::string error;
};

// Loads the module file from the first of the folders that has it, binding all its symbols at once, and
// finds the entry in it. A module stays loaded until the process ends: the libraries it brings cannot be
// relied upon to unload cleanly.
[[nodiscard]] ModuleEntry LoadModuleEntry(
    std::string_view fileName, const char* entry,
    const std::vector<std::filesystem::path>& folders = ModuleFolders());

}  // namespace ringwell::platform
