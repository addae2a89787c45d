// The diagnostics window over the main window, with real keys and clicks.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "ui/diagnostics_window.h"
#include "ui/main_window.h"
#include "ui/main_window_fixture.h"

namespace ringwell::testing {
namespace {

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
    entry->trigger();
    EXPECT_FALSE(window_->Diagnostics()->isVisible()) << "the menu";
}

}  // namespace
}  // namespace ringwell::testing
