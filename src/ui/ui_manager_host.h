// What the UI manager needs of the program that runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/text/vs_string.h"
#include "core/thread/timer_queue.h"
#include "core/time/tick.h"
#include "ui/diagnostics_text.h"
#include "ui/ui_view.h"
#include "ui/window_toolkit.h"

namespace ringwell {

class CUiManager;

struct UiManagerHost {
    bool headless = false;
    DiagnosticsTextSettings diagnostics;
    // Ends the UI thread's loop; called once.
    std::function<void()> quit;
    // Where a headless phone's diagnostics text goes, since it has no window to show it in.
    std::function<void(std::string_view)> writeHeadlessText;
    // The argument of the program's own command line, taken once at start.
    std::function<CVsString()> takePendingArgument;
    // Closing waits this long for the SIP manager to unregister, then quits anyway.
    std::uint32_t closeDeadlineMs = 3000;
    // Null: the process's timer queue.
    CVsTimerQueue* timers = nullptr;
    // Null: the process's tick.
    const TickClock* clock = nullptr;
    // The skin layout text; empty: the built-in layout.
    std::string skinIni;
    // The window toolkit, which makes the windows of a phone that is not headless; null: there is none, as
    // without a display.
    IWindowToolkit* toolkit = nullptr;
    // Makes the main window when the phone is not headless; null: the skinned window of the toolkit.
    std::function<std::unique_ptr<IUiView>(CUiManager&)> makeView;
    // Runs once the main window stands, or at the end of the start without one: the start's windows go.
    std::function<void()> windowMade;
    // Runs once the main window stands and can ask the user, not at all without one: whoever started the
    // program may be waiting for this.
    std::function<void()> windowUp;
    // The toolkit's loop runs the UI thread's queue; off where a test drives the toolkit itself.
    bool runToolkitLoop = true;
    // Whether the desktop has a tray for the phone's icon now; null: the toolkit's answer.
    std::function<bool()> hasTray;
};

}  // namespace ringwell
