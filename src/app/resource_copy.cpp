#include "app/resource_copy.h"

#include "resources/embedded_ini.h"

namespace ringwell {

std::optional<std::string> LoadResourceCopy(std::string_view name) {
    const auto text = resources::FindEmbeddedIni(name);
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

}  // namespace ringwell
