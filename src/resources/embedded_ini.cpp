#include "resources/embedded_ini.h"

#include "resources/embedded_ini_data.h"

namespace ringwell::resources {

std::span<const EmbeddedIni> EmbeddedIniFiles() { return kEmbeddedIniFiles; }

std::optional<std::string_view> FindEmbeddedIni(std::string_view name) {
    for (const auto& file : kEmbeddedIniFiles) {
        if (file.name == name) return file.text;
    }
    return std::nullopt;
}

std::string_view DefaultSettingsIni() { return FindEmbeddedIni("default.ini").value_or(std::string_view()); }

}  // namespace ringwell::resources
