#include "ui/main_window_factory.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>

#include "core/diagnostics/vs_trace.h"
#include "core/thread/work_dispatcher.h"
#include "ui/main_window.h"
#include "ui/ui_manager.h"

namespace ringwell {
namespace {

// The toolkit lives from the first window to the end of the process.
std::unique_ptr<QApplication>& Toolkit() {
    static std::unique_ptr<QApplication> toolkit;
    return toolkit;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

bool StartWindowToolkit() {
    if (QApplication::instance() != nullptr) return true;
    // Without a display the toolkit would end the program; the phone goes on without its window instead.
    if (!HasDisplay()) return false;
    static int argc = 1;
    static char name[] = "ringwell";
    static char* argv[] = {name, nullptr};
    Toolkit() = std::make_unique<QApplication>(argc, argv);
    // The phone ends by its own close alone: with the window in the tray, the last dialog closed would
    // otherwise end the toolkit, and with it the phone.
    QApplication::setQuitOnLastWindowClosed(false);
    return QGuiApplication::primaryScreen() != nullptr;
}

void StopWindowToolkit() { Toolkit().reset(); }

namespace {

// The toolkit's loop runs the UI thread's queue: each arrival asks for one pass, which runs what is queued
// then. It ends when the queue's quit message arrives, which is then queued again for the loop around it.
void RunToolkitLoop() {
    const std::shared_ptr<CVsMessageQueue> queue = CVsMessageQueue::ForCurrentThread();
    bool quitTaken = false;
    const auto pass = [queue, &quitTaken] {
        if (quitTaken) return;
        if (!CVsWorkDispatcher::RunPendingMessages(*queue)) {
            quitTaken = true;
            // Not quit(): that first asks every window to close, and the main window answers a close by
            // starting the phone's own close, which is what has just ended.
            QCoreApplication::exit(0);
        }
    };
    QObject* context = QCoreApplication::instance();
    queue->SetWakeHook([context, pass] { QMetaObject::invokeMethod(context, pass, Qt::QueuedConnection); });
    QTimer::singleShot(0, context, pass);
    QCoreApplication::exec();
    queue->SetWakeHook(nullptr);
    if (quitTaken) queue->Post(kVsQuitMessage);
}

}  // namespace

std::unique_ptr<IUiView> MakeMainWindow(CUiManager& manager) {
    if (!StartWindowToolkit()) {
        VsTrace("No display: the phone runs without its window");
        return nullptr;
    }
    auto window = std::make_unique<MainWindow>(manager, manager.GetHost().skinIni);
    if (manager.GetHost().runToolkitLoop) {
        const VsThreadId self = CVsMessageQueue::ForCurrentThread()->GetThreadId();
        CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(self), VsWork([] { RunToolkitLoop(); }));
    }
    return window;
}

}  // namespace ringwell
