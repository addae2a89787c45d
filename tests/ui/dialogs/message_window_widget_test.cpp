// The message window with real clicks: shown without the focus, closed by its corner, a link followed
// from its text; with RINGWELL_SCREENSHOT_DIR set, the window is also saved as a picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "temp_folder.h"
#include "ui/dialogs/message_window.h"
#include "ui/widget_test_support.h"

namespace ringwell {
namespace {

using testing::Screenshot;
using testing::Toolkit;

class MessageWindowTest : public ::testing::Test {
  protected:
    MessageWindowTest() {
        Toolkit();
        std::filesystem::create_directories(folder_.ringwell());
        MessageWindowServices services;
        services.checkForMessages = [this] { ++checks_; };
        services.openLink = [this](const CVsString& link) { links_.push_back(link.str()); };
        services.isDialogShowing = [] { return false; };
        services.setDialogShowing = [](bool) {};
        services.now = [this] { return now_; };
        window_ = std::make_unique<CMessageWindow>(*store_, std::move(services));
    }
    void Screenshot(const char* name) {
        const char* folder = std::getenv("RINGWELL_SCREENSHOT_DIR");
        if (folder == nullptr) return;
        QApplication::processEvents();
        window_->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }

    testing::TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
    std::uint64_t now_ = 1000;
    int checks_ = 0;
    std::vector<std::string> links_;
    std::unique_ptr<CMessageWindow> window_;
};

TEST_F(MessageWindowTest, StartsHiddenShowsAMessageAndClosesByItsCorner) {
    EXPECT_FALSE(window_->isVisible());
    window_->Step();
    EXPECT_EQ(checks_, 1);
    EXPECT_FALSE(window_->isVisible());

    window_->ReadList("MessageID1=hello\nMessageText1=\"Calls to Mars at half price\"\n", false);
    window_->Step();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->testAttribute(Qt::WA_ShowWithoutActivating));
    Screenshot("message_window");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, window_->CloseArea().center());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(links_.empty());
    EXPECT_EQ(store_->GetSettingInt("displayed_message:hello", 0), 1U);
}

TEST_F(MessageWindowTest, AClickOnTheTextFollowsTheLink) {
    window_->ReadList("MessageID1=offer\nMessageText1=Offer\nMessageURL1=https://example.test/offer\n",
                      false);
    window_->Step();
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(4, window_->height() - 4));
    EXPECT_EQ(links_, std::vector<std::string>{"https://example.test/offer"});
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->schedule().queue().empty());
}

}  // namespace
}  // namespace ringwell
