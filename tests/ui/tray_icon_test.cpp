// The tray's icon beside the main window: its tip, its menu, its click, a desktop without a tray, and a
// call that rings while the window is away.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "components/registration_status.h"
#include "ui/main_window.h"
#include "ui/main_window_fixture.h"
#include "ui/tray_icon.h"
#include "ui/ui_manager.h"

namespace ringwell::testing {
namespace {

using TrayIconTest = MainWindowFixture;

void Ring(CUiManager& ui, LineId line, const char* name) {
    ui.UpdateLineState(line, -1, CallState::IncomingRinging, true);
    ui.SetLineCaller(line, CVsString(name), CVsString("sip:caller@example.net"), CVsString("call-1@host"));
    QApplication::processEvents();
}

TEST_F(TrayIconTest, TheTipTellsTheRegistrationAndARingingCallAndTheIconShowsIt) {
    TrayIcon* tray = window_->Tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->ToolTip().toStdString(), "Ringwell\nNot registered");
    ui_->ShowRegistrationState(ToCode(RegistrationStatus::Registered));
    QApplication::processEvents();
    EXPECT_EQ(tray->ToolTip().toStdString(), "Ringwell\nRegistered");
    EXPECT_FALSE(tray->ShowsRinging());

    // A name from the network cannot break the tip's lines apart.
    Ring(*ui_, LineId(1), "Bob\r\nBuilder");
    EXPECT_EQ(tray->ToolTip().toStdString(), "Ringwell\nRegistered\nIncoming call: Bob  Builder");
    EXPECT_TRUE(tray->ShowsRinging());

    ui_->EndLineCall(LineId(1));
    QApplication::processEvents();
    EXPECT_EQ(tray->ToolTip().toStdString(), "Ringwell\nRegistered");
    EXPECT_FALSE(tray->ShowsRinging());
}

// The tray's menu: "Show" first, then the window's own entries, greyed as they are there, and brought up
// to date as it opens as the window's menu is.
TEST_F(TrayIconTest, TheMenuIsTheWindowsMenuWithShowFirst) {
    QMenu* menu = window_->Tray()->Menu();
    const QList<QAction*> entries = menu->actions();
    const QList<QAction*> windowEntries = window_->Menu()->actions();
    ASSERT_EQ(entries.size(), windowEntries.size() + 2);
    EXPECT_EQ(entries[0]->text(), "Show");
    EXPECT_EQ(menu->defaultAction(), entries[0]);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries.mid(2), windowEntries);

    LoadIni("[settings]\nAllowImportOptionsDialog=0\n");
    QAction* import = nullptr;
    for (QAction* entry : windowEntries) {
        if (entry->text() == "Import") import = entry;
    }
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    menu->popup(QPoint(0, 0));
    EXPECT_FALSE(import->isEnabled()) << "the import is greyed in the tray's menu as in the window's";
    menu->hide();
}

TEST_F(TrayIconTest, HiddenByItsButtonTheWindowComesBackByAClickOnTheIconOrItsShowEntry) {
    QTest::mouseClick(window_->Button("hide_button"), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    window_->Tray()->Activate();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_EQ(window_->focusWidget(), window_->DialField());

    LoadIni("[settings]\nminimize_button_hides=1\n");
    ui_->ApplySettingsChange(0);
    window_->showMinimized();
    QApplication::processEvents();
    ASSERT_FALSE(window_->isVisible());
    window_->Tray()->Menu()->actions().front()->trigger();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
}

// A call that rings while the window is hidden or minimised brings it forward, on the ringing line even
// while the user is in a call on the other; a window in view is left where it is.
TEST_F(TrayIconTest, ACallThatRingsWhileTheWindowIsAwayBringsItForwardOnItsLine) {
    ui_->UpdateLineState(LineId(1), -1, CallState::Connected, false);
    window_->SetHidden(true);
    Ring(*ui_, LineId(2), "Carol");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(ui_->Lines().GetCurrentLine(), LineId(2));
    EXPECT_EQ(window_->focusWidget(), window_->DialField());

    // Hidden again while it rings, it stays hidden: only a call that begins to ring brings it back.
    window_->SetHidden(true);
    Ring(*ui_, LineId(2), "Carol");
    EXPECT_FALSE(window_->isVisible());
    ui_->EndLineCall(LineId(2));

    ui_->Lines().ChooseLine(LineId(1));
    window_->Minimize();
    Ring(*ui_, LineId(2), "Carol");
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_EQ(ui_->Lines().GetCurrentLine(), LineId(2));
    ui_->EndLineCall(LineId(2));

    // In view, the window keeps the line that the user is in a call on.
    ui_->Lines().ChooseLine(LineId(1));
    Ring(*ui_, LineId(2), "Carol");
    EXPECT_EQ(ui_->Lines().GetCurrentLine(), LineId(1));
}

class NoTrayTest : public MainWindowFixture {
  protected:
    NoTrayTest() { hasTray_ = false; }
};

// Without a tray nothing would bring a hidden window back: hiding minimises it, so that it stays in the
// task bar.
TEST_F(NoTrayTest, HideAndAHidingMinimiseLeaveTheWindowMinimised) {
    QTest::mouseClick(window_->Button("hide_button"), Qt::LeftButton);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());
    ui_->OnLaterStart(CVsString());

    LoadIni("[settings]\nminimize_button_hides=1\n");
    ui_->ApplySettingsChange(0);
    window_->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());

    // The desktop's tray comes: hiding hides again.
    hasTray_ = true;
    ui_->OnLaterStart(CVsString());
    QTest::mouseClick(window_->Button("hide_button"), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace ringwell::testing
