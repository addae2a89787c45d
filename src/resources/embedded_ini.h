// The INI texts built into the program: the default settings, and any further INI file of this folder,
// each found by its file name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ringwell::resources {

struct EmbeddedIni {
    std::string_view name;  // the file name, "default.ini"
    std::string_view text;
};

// Every embedded file, in the order of their names.
[[nodiscard]] std::span<const EmbeddedIni> EmbeddedIniFiles();
[[nodiscard]] std::optional<std::string_view> FindEmbeddedIni(std::string_view name);

// The defaults of every setting, loaded before any INI file.
[[nodiscard]] std::string_view DefaultSettingsIni();

}  // namespace ringwell::resources
