// What the window tests share: one toolkit for the process, and screenshots on request.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace ringwell::testing {

// The toolkit, on the screenless platform unless the caller chose one. Made once and never destroyed: a
// toolkit torn down by the exit handlers, after main has returned, would delete its input devices after the
// parts of itself they reach.
inline QApplication& Toolkit() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ringwell_widget_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Saves the widget as NAME.png in $RINGWELL_SCREENSHOT_DIR, when that is set.
inline void Screenshot(QWidget& widget, const char* name) {
    const char* folder = std::getenv("RINGWELL_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    QApplication::processEvents();
    widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

}  // namespace ringwell::testing
