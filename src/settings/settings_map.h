// The map that settings text loads into: "section:key" to value text, in the order keys first came,
// compared without regard to case.
#pragma once

#include "core/containers/vs_map.h"
#include "core/text/vs_string.h"

namespace ringwell {

using SettingsMap = CVsMap<CVsString, CVsString>;

[[nodiscard]] inline SettingsMap MakeSettingsMap() { return SettingsMap(KeyCase::Ignore); }

}  // namespace ringwell
