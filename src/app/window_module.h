// The window toolkit of a phone that shows windows, from the window module, which only such a phone loads.
#pragma once

#include "ui/window_toolkit.h"

namespace ringwell {

// Loads the module the first time; null, with the reason traced, when it cannot be loaded: the phone then
// runs as it does without a display.
[[nodiscard]] IWindowToolkit* LoadWindowToolkit();

}  // namespace ringwell
