// Turns INI-style settings text into entries of a settings map, each named by its section, ":" and its
// key. The "permanent" section sets marks that pin settings to their memory values for later texts.
#pragma once

#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "settings/settings_map.h"

namespace ringwell {

// Loads the text into the map. With clearFirst the map is emptied first. Unless keepPermanent is set, a
// line whose full key the map already marks permanent is ignored, so a later text never replaces a
// pinned value. The loader refuses nothing: a damaged text loads every line it can, and the answer says,
// line by line, what looked wrong (an unclosed quote or section, a NUL byte), for the caller to report.
std::vector<CVsString> LoadSettingsText(std::string_view text, SettingsMap& target, bool clearFirst,
                                        bool keepPermanent);

}  // namespace ringwell
