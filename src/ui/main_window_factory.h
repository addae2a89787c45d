// Makes the skinned main window of the toolkit for a UI manager; only a phone that is not headless calls it.
#pragma once

#include <memory>

#include "ui/ui_view.h"

namespace ringwell {

class CUiManager;

// Starts the toolkit when it is not running yet and, unless the host drives it itself, has the toolkit's
// loop run the UI thread's queue from the next work item on. Null when no display can be opened.
[[nodiscard]] std::unique_ptr<IUiView> MakeMainWindow(CUiManager& manager);

// Starts the toolkit when it is not running yet, for the windows of the start before the main window's;
// false when no display can be opened.
[[nodiscard]] bool StartWindowToolkit();
// Ends the toolkit once every window is gone, before the program's exit: left to the exit, it would end
// after parts of itself.
void StopWindowToolkit();

}  // namespace ringwell
