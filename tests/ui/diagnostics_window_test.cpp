// The diagnostics window over the main window, with real keys and clicks: the ways it hides, F8 for the
// settings dialog, and a phone that does not allow the window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "ui/diagnostics_window.h"
#include "ui/dialogs/proxy_sheet.h"
#include "ui/main_window.h"
#include "ui/main_window_fixture.h"
#include "ui/ui_manager.h"

namespace ringwell::testing {
namespace {

class DiagnosticsWindowTest : public MainWindowFixture {
  protected:
    // Opens the window with F9 in the main window, as the user does: it takes the focus, in its text.
    DiagnosticsWindow& Open() {
        QTest::keyClick(window_, Qt::Key_F9);
        DiagnosticsWindow& diagnostics = *window_->Diagnostics();
        EXPECT_TRUE(diagnostics.isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&diagnostics));
        EXPECT_EQ(QApplication::focusWidget(), diagnostics.View());
        return diagnostics;
    }

    // Whether the proxy sheet opens for what `ask` does; a sheet that opens is cancelled.
    static bool SheetOpens(const std::function<void()>& ask) {
        ask();
        bool opened = false;
        // Queued after the sheet's own opening, so it runs inside the sheet's loop when there is one.
        QTimer::singleShot(0, [&opened] {
            if (auto* sheet = dynamic_cast<ProxySheet*>(QApplication::activeModalWidget())) {
                opened = true;
                sheet->reject();
            }
        });
        QApplication::processEvents();
        return opened;
    }
};

TEST_F(DiagnosticsWindowTest, EveryWayOfHidingItGivesTheMainWindowTheFocusAndKeepsTheText) {
    const auto hideButton = [](DiagnosticsWindow& diagnostics) {
        for (QPushButton* button : diagnostics.findChildren<QPushButton*>()) {
            if (button->text() == "Hide") return button;
        }
        return static_cast<QPushButton*>(nullptr);
    };
    const struct {
        const char* way;
        std::function<void(DiagnosticsWindow&)> hide;
    } ways[] = {
        {"its Hide button", [&](DiagnosticsWindow& d) { QTest::mouseClick(hideButton(d), Qt::LeftButton); }},
        {"its close box", [](DiagnosticsWindow& d) { d.windowHandle()->close(); }},
        {"F9", [](DiagnosticsWindow& d) { QTest::keyClick(d.View(), Qt::Key_F9); }},
        {"Escape", [](DiagnosticsWindow& d) { QTest::keyClick(d.View(), Qt::Key_Escape); }},
    };
    ui_->AppendDiagnosticText(CVsString("SEND >> REGISTER\r\n"));
    for (const auto& way : ways) {
        DiagnosticsWindow& diagnostics = Open();
        way.hide(diagnostics);
        EXPECT_FALSE(diagnostics.isVisible()) << way.way;
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_)) << way.way;
        EXPECT_EQ(QApplication::focusWidget(), window_->DialField()) << way.way;
    }
    EXPECT_NE(Open().View()->toPlainText().indexOf("SEND >> REGISTER"), -1) << "hiding lost the text";
}

// F8 asks for the settings dialog at once: a request of the phone's own a moment before, which made
// the gate wait, does not hold back the user's.
TEST_F(DiagnosticsWindowTest, F8OpensTheSettingsDialogThoughTheGateWasJustPassed) {
    window_->SetHidden(true);
    EXPECT_FALSE(SheetOpens([this] { ui_->ShowSettingsDialog(); })) << "opened over a hidden window";
    window_->SetHidden(false);
    EXPECT_FALSE(SheetOpens([this] { ui_->ShowSettingsDialog(); })) << "the gate did not wait";

    DiagnosticsWindow& diagnostics = Open();
    EXPECT_TRUE(SheetOpens([&diagnostics] { QTest::keyClick(diagnostics.View(), Qt::Key_F8); }));
    EXPECT_FALSE(ui_->Dialogs().IsDialogShowing());
}

class DisallowedDiagnosticsWindowTest : public MainWindowFixture {
  protected:
    DisallowedDiagnosticsWindowTest() { diagnosticsSettings_.allowed = false; }
};

TEST_F(DisallowedDiagnosticsWindowTest, NeitherTheKeyNorTheMenuShowsIt) {
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_FALSE(window_->Diagnostics()->isVisible()) << "F9";
    QAction* entry = nullptr;
    for (QAction* action : window_->Menu()->actions()) {
        if (action->text() == "Diagnostics") entry = action;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    entry->trigger();
    EXPECT_FALSE(window_->Diagnostics()->isVisible()) << "the menu";
}

}  // namespace
}  // namespace ringwell::testing
