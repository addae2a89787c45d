// Makes the skinned main window of the toolkit for a UI manager; only a phone that is not headless calls it.
#pragma once

#include <memory>

#include "ui/ui_view.h"

namespace ringwell {

class CUiManager;

// Starts the toolkit when it is not running yet and, unless the host drives it itself, has the toolkit's
// loop run the UI thread's queue from the next work item on. Null when no display can be opened.
[[nodiscard]] std::unique_ptr<IUiView> MakeMainWindow(CUiManager& manager);

}  // namespace ringwell
