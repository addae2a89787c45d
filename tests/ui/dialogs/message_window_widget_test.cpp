// The message window with real clicks: shown without the focus, placed and coloured as the settings say,
// its buttons where the settings put them, each doing its own part, and drawn in their normal and pressed
// looks as the skin asks; with RINGWELL_SCREENSHOT_DIR set, the window is also saved as a picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "resources/embedded_ini.h"
#include "settings/settings_sources.h"
#include "settings/settings_store.h"
#include "settings/settings_text_loader.h"
#include "temp_folder.h"
#include "ui/dialogs/message_window.h"
#include "ui/skin/skin_font.h"
#include "ui/widget_test_support.h"

namespace ringwell {
namespace {

using testing::Toolkit;

constexpr std::string_view kOffer =
    "MessageID1=offer\n"
    "MessageText1=\"Calls to Mars at half price\"\n"
    "MessageURL1=https://example.test/offer\n";

class MessageWindowTest : public ::testing::Test {
  protected:
    MessageWindowTest() {
        Toolkit();
        std::filesystem::create_directories(folder_.ringwell());
        // The phone's own settings, with the skin of the window they carry.
        (void)LoadSettingsText(resources::DefaultSettingsIni(), store_->memory(), false, false);
    }
    CMessageWindow& Open() {
        MessageWindowServices services;
        services.checkForMessages = [this] { ++checks_; };
        services.openLink = [this](const CVsString& link) { links_.push_back(link.str()); };
        services.isDialogShowing = [] { return false; };
        services.setDialogShowing = [](bool) {};
        services.now = [this] { return now_; };
        services.isStopping = [this] { return stopping_; };
        window_ = std::make_unique<CMessageWindow>(*store_, "", std::move(services));
        return *window_;
    }
    void ShowOffer() {
        window_->ReadList(kOffer, false);
        window_->Step();
        ASSERT_TRUE(window_->isVisible());
    }
    // A press where a user would put it: it reaches whatever lies on top there.
    void ClickAt(QPoint p) {
        QWidget* target = window_->childAt(p);
        ASSERT_NE(target, nullptr) << p.x() << "," << p.y();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window_.get(), p));
    }
    QRgb PixelAt(QPoint p) { return window_->grab().toImage().pixel(p) & 0xFFFFFFU; }

    testing::TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
    std::uint64_t now_ = 1000;
    bool stopping_ = false;
    int checks_ = 0;
    std::vector<std::string> links_;
    std::unique_ptr<CMessageWindow> window_;
};

TEST_F(MessageWindowTest, StartsHiddenShowsAMessageAndClosesByItsButton) {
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
    ClickAt(window_->Button(MessageWindowCommand::Close)->geometry().center());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(links_.empty());
    EXPECT_EQ(store_->GetSettingInt("displayed_message:hello", 0), 1U);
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

TEST_F(MessageWindowTest, TheButtonsStandWhereTheSettingsPutThem) {
    SetSettingRect(*store_, "message_window", {0, 0, 220, 90}, true);
    SetSettingRect(*store_, "message_window_question", {10, 2, 16, 16}, true);
    SetSettingRect(*store_, "message_window_minimize", {150, 2, 18, 18}, true);
    SetSettingRect(*store_, "message_window_close", {190, 4, 24, 22}, true);
    SetSettingRect(*store_, "message_window_message_area", {6, 30, 208, 54}, true);
    store_->SetSetting("message_window_close:ToolTip", "Close this", true);
    Open();
    EXPECT_EQ(window_->Button(MessageWindowCommand::Question)->geometry(), QRect(10, 2, 16, 16));
    EXPECT_EQ(window_->Button(MessageWindowCommand::Minimize)->geometry(), QRect(150, 2, 18, 18));
    EXPECT_EQ(window_->Button(MessageWindowCommand::Close)->geometry(), QRect(190, 4, 24, 22));
    EXPECT_EQ(window_->Button(MessageWindowCommand::MessageArea)->geometry(), QRect(6, 30, 208, 54));
    EXPECT_EQ(window_->Button(MessageWindowCommand::Close)->toolTip().toStdString(), "Close this");
    EXPECT_EQ(window_->Button(MessageWindowCommand::Question)->toolTip().toStdString(),
              "A message from your provider");
}

TEST_F(MessageWindowTest, EachButtonDoesItsOwnPart) {
    // The message area lies under the whole window: a press on a button is still the button's.
    SetSettingRect(*store_, "message_window_message_area", {0, 0, 200, 80}, true);
    const struct {
        MessageWindowCommand command;
        bool closes;
        bool followsLink;
    } cases[] = {
        {MessageWindowCommand::Question, false, false},
        {MessageWindowCommand::Minimize, true, false},
        {MessageWindowCommand::Close, true, false},
        {MessageWindowCommand::MessageArea, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        store_->RestoreSetting("displayed_message:offer");
        links_.clear();
        Open();
        ShowOffer();
        // The message area's own point is one that no other button covers.
        const QPoint at = c.command == MessageWindowCommand::MessageArea
                              ? QPoint(100, 60)
                              : window_->Button(c.command)->geometry().center();
        ClickAt(at);
        EXPECT_EQ(window_->isVisible(), !c.closes);
        EXPECT_EQ(window_->schedule().queue().empty(), c.closes);
        EXPECT_EQ(store_->GetSettingInt("displayed_message:offer", 0), c.closes ? 1U : 0U);
        EXPECT_EQ(links_, c.followsLink ? std::vector<std::string>{"https://example.test/offer"}
                                        : std::vector<std::string>{});
    }
}

TEST_F(MessageWindowTest, ButtonsDoNothingOnceThePhoneShutsDown) {
    Open();
    ShowOffer();
    stopping_ = true;
    ClickAt(window_->Button(MessageWindowCommand::Close)->geometry().center());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->schedule().queue().empty());
    EXPECT_EQ(store_->GetSettingInt("displayed_message:offer", 0), 0U)
        << "a message not seen was marked seen";
}

TEST_F(MessageWindowTest, TheSkinFontComesFromItsElementsSettings) {
    const QFont plain = CreateSkinFont(*store_, "no_such_element");
    EXPECT_EQ(plain.family().toStdString(), "Arial");
    EXPECT_FALSE(plain.bold());
    EXPECT_FALSE(plain.italic());
    EXPECT_EQ(plain.pixelSize(), QFont().pixelSize()) << "a missing size keeps the toolkit's";

    store_->SetSetting("message_window_message_area:FontFace", "DejaVu Serif", true);
    store_->SetSettingInt("message_window_message_area:FontSize", 17, true);
    store_->SetSettingInt("message_window_message_area:Bold", 1, true);
    store_->SetSettingInt("message_window_message_area:Italic", 1, true);
    const QFont font = CreateSkinFont(*store_, "message_window_message_area");
    EXPECT_EQ(font.family().toStdString(), "DejaVu Serif");
    EXPECT_EQ(font.pixelSize(), 17);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
}

TEST_F(MessageWindowTest, AButtonDrawsOnlyTheLooksTheSkinAsksFor) {
    const SkinLayout skin;
    const QRgb panel = skin.Colour("panel");
    const QRgb normal = skin.Colour("key");
    const QRgb pressed = Rgb(normal).darker(115).rgb() & 0xFFFFFFU;
    const struct {
        bool paintNormal;
        bool paintPressed;
        bool down;
        QRgb seen;
    } cases[] = {
        {true, true, false, normal},  {true, true, true, pressed},  {false, true, false, panel},
        {false, true, true, pressed}, {true, false, false, normal}, {true, false, true, panel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.paintNormal) + std::to_string(c.paintPressed) + std::to_string(c.down));
        store_->SetSettingInt("message_window_close:PaintNormalState", c.paintNormal ? 1 : 0, true);
        store_->SetSettingInt("message_window_close:PaintPressedState", c.paintPressed ? 1 : 0, true);
        Open();
        SkinButton* close = window_->Button(MessageWindowCommand::Close);
        close->setDown(c.down);
        // Above the button's picture, inside its shape.
        EXPECT_EQ(PixelAt({close->geometry().center().x(), close->geometry().y() + 2}), c.seen);
    }
    // The message area draws nothing of its own: the text under it shows.
    Open();
    ShowOffer();
    const QRect area = window_->Button(MessageWindowCommand::MessageArea)->geometry();
    EXPECT_EQ(PixelAt({area.x() + 1, area.y() + 1}), panel);
    testing::Screenshot(*window_, "message_window_offer");
}

}  // namespace
}  // namespace ringwell
