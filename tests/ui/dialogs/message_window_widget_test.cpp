// The message window with real clicks: shown without the focus, closed by its corner, a link followed
// from its text, and placed and coloured as the settings say; with RINGWELL_SCREENSHOT_DIR set, the window
// is also saved as a picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_sources.h"
#include "settings/settings_store.h"
#include "temp_folder.h"
#include "ui/dialogs/message_window.h"
#include "ui/widget_test_support.h"

namespace ringwell {
namespace {

using testing::Toolkit;

class MessageWindowTest : public ::testing::Test {
  protected:
    MessageWindowTest() {
        Toolkit();
        std::filesystem::create_directories(folder_.ringwell());
    }
    CMessageWindow& Open() {
        MessageWindowServices services;
        services.checkForMessages = [this] { ++checks_; };
        services.openLink = [this](const CVsString& link) { links_.push_back(link.str()); };
        services.isDialogShowing = [] { return false; };
        services.setDialogShowing = [](bool) {};
        services.now = [this] { return now_; };
        window_ = std::make_unique<CMessageWindow>(*store_, std::move(services));
        return *window_;
    }

    testing::TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
    std::uint64_t now_ = 1000;
    int checks_ = 0;
    std::vector<std::string> links_;
    std::unique_ptr<CMessageWindow> window_;
};

TEST_F(MessageWindowTest, StartsHiddenShowsAMessageAndClosesByItsCorner) {
    Open();
    EXPECT_FALSE(window_->isVisible());
    window_->Step();
    EXPECT_EQ(checks_, 1);
    EXPECT_FALSE(window_->isVisible());

    window_->ReadList("MessageID1=hello\nMessageText1=\"Calls to Mars at half price\"\n", false);
    window_->Step();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->testAttribute(Qt::WA_ShowWithoutActivating));
    testing::Screenshot(*window_, "message_window");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, window_->CloseArea().center());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(links_.empty());
    EXPECT_EQ(store_->GetSettingInt("displayed_message:hello", 0), 1U);
}

TEST_F(MessageWindowTest, AClickOnTheTextFollowsTheLink) {
    Open();
    window_->ReadList("MessageID1=offer\nMessageText1=Offer\nMessageURL1=https://example.test/offer\n",
                      false);
    window_->Step();
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(4, window_->height() - 4));
    EXPECT_EQ(links_, std::vector<std::string>{"https://example.test/offer"});
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->schedule().queue().empty());
}

TEST_F(MessageWindowTest, StandsWhereTheSettingsPutItOrFlushInTheScreensCorner) {
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    const struct {
        SettingRect stored;
        QRect placed;
    } cases[] = {
        {{0, 0, 220, 90}, {right - 220, bottom - 90, 220, 90}},
        {{10, 20, 220, 90}, {10, 20, 220, 90}},
        {{right - 221, 20, 220, 90}, {right - 221, 20, 220, 90}},
        {{right - 100, 20, 220, 90}, {right - 220, 20, 220, 90}},
        {{10, bottom - 89, 220, 90}, {10, bottom - 90, 220, 90}},
        {{}, {right - 200, bottom - 80, 200, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + "," + std::to_string(c.stored.y));
        SetSettingRect(*store_, "message_window", c.stored, true);
        EXPECT_EQ(Open().geometry(), c.placed);
    }
}

TEST_F(MessageWindowTest, DrawsTheTextInTheColourOfItsArea) {
    store_->SetSettingInt("message_window_message_area:r", 255, true);
    store_->SetSettingInt("message_window_message_area:g", 0, true);
    store_->SetSettingInt("message_window_message_area:b", 0, true);
    Open().ReadList("MessageID1=red\nMessageText1=\"Red letter day\"\n", false);
    window_->Step();
    const QImage image = window_->grab().toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor seen = image.pixelColor(x, y);
            red = seen.red() > 200 && seen.green() < 80 && seen.blue() < 80;
        }
    EXPECT_TRUE(red);
}

}  // namespace
}  // namespace ringwell
