// The main window and the proxy sheet with real clicks and keys, against a recording SIP manager; with
// RINGWELL_SCREENSHOT_DIR set, each state is also saved as a picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "core/thread/work_dispatcher.h"
#include "platform/launch_at_login.h"
#include "resources/embedded_ini.h"
#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"
#include "settings/settings_fixture.h"
#include "temp_folder.h"
#include "ui/caller_id_text.h"
#include "ui/dialogs/exit_tip_dialog.h"
#include "ui/dialogs/language_dialog.h"
#include "ui/dialogs/minimize_tip_dialog.h"
#include "ui/dialogs/proxy_sheet.h"
#include "ui/dialogs/run_minimized_dialog.h"
#include "ui/dialogs/splash_screen.h"
#include "ui/main_window.h"
#include "ui/main_window_fixture.h"
#include "ui/ui_manager.h"
#include "ui/widget_test_support.h"

namespace ringwell::testing {
namespace {

using MainWindowTest = MainWindowFixture;

// A later start brings the window back from wherever the user put it, and types nothing into it.
TEST_F(MainWindowTest, ALaterStartBringsTheWindowBackReadyToType) {
    EXPECT_FALSE(window_->isMinimized()) << "the window starts minimised unless the setting says so";
    window_->SetHidden(true);
    ui_->OnLaterStart(CVsString());
    EXPECT_TRUE(window_->isVisible());
    window_->showMinimized();
    ui_->OnLaterStart(CVsString());
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->focusWidget(), window_->DialField());
    EXPECT_TRUE(window_->DialField()->text().isEmpty());
}

// Does `act` and, once the dialog of the kind it opens is up, answers it; false when none opened.
template <typename Dialog>
bool AnswerDialog(const std::function<void()>& act, const std::function<void(Dialog&)>& answer) {
    bool answered = false;
    int rounds = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            answered = true;
            answer(*dialog);
            // An answer that failed part-way must not hang the test.
            if (dialog->isVisible()) dialog->done(0);
        } else if (++rounds > 50) {
            poll.stop();
        }
    });
    poll.start();
    act();
    while (poll.isActive()) QApplication::processEvents();
    return answered;
}

bool AnswerStartMinimized(CUiManager& ui, bool yes, bool remember) {
    return AnswerDialog<CRunMinimizedDialog>(
        [&ui] { ui.Dialogs().OfferStartMinimized(); },
        [yes, remember](CRunMinimizedDialog& dialog) {
            if (remember) QTest::mouseClick(dialog.RememberBox(), Qt::LeftButton);
            QTest::mouseClick(yes ? dialog.YesButton() : dialog.NoButton(), Qt::LeftButton);
        });
}

TEST_F(MainWindowTest, TheStartMinimisedQuestionIsAskedWhenOfferedAndOnceInARun) {
    EXPECT_FALSE(AnswerStartMinimized(*ui_, false, false)) << "asked though the settings do not offer it";
    SetSetting("settings:ShowRunMinimizedDialog", "1", true);
    ui_->Dialogs().SetDialogShowing(true);
    EXPECT_FALSE(AnswerStartMinimized(*ui_, false, false)) << "asked over another dialog";
    ui_->Dialogs().SetDialogShowing(false);

    EXPECT_TRUE(AnswerStartMinimized(*ui_, false, false));
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_FALSE(ui_->Dialogs().IsDialogShowing());
    EXPECT_EQ(GetSettingInt("settings:StartMinimized", 9), 0U);
    EXPECT_EQ(GetSettingInt("settings:USBOffHookPopToTop", 9), 1U);
    EXPECT_EQ(GetSettingInt("settings:ShowRunMinimizedDialog", 9), 1U)
        << "switched off though not remembered";
    EXPECT_FALSE(AnswerStartMinimized(*ui_, true, false)) << "a second login asked again";
}

TEST_F(MainWindowTest, YesToTheStartMinimisedQuestionMinimisesAndRememberedItIsNeverAskedAgain) {
    SetSetting("settings:ShowRunMinimizedDialog", "1", true);
    ASSERT_TRUE(AnswerStartMinimized(*ui_, true, true));
    EXPECT_TRUE(window_->isMinimized());
    EXPECT_EQ(GetSettingInt("settings:StartMinimized", 9), 1U);
    EXPECT_EQ(GetSettingInt("settings:USBOffHookPopToTop", 9), 0U);
    EXPECT_EQ(GetSettingInt("settings:ShowRunMinimizedDialog", 9), 0U);
    // Written for good: the next start reads them from the user's folder.
    GetSettingsStore()->Flush();
    const CSettingsStore next;
    EXPECT_EQ(next.GetSettingInt("settings:StartMinimized", 9), 1U);
    EXPECT_EQ(next.GetSettingInt("settings:ShowRunMinimizedDialog", 9), 0U);
}

// The minimise tip comes when the user minimises the window, not when the phone does, until the user
// declines it with its box and OK.
TEST_F(MainWindowTest, TheMinimiseTipShowsOnTheUsersMinimiseUntilDeclined) {
    SetSetting(kMinimizeTipDeclinedKey, "0", true);
    const auto minimise = [this] {
        window_->showNormal();
        window_->showMinimized();
    };
    EXPECT_FALSE(AnswerDialog<CMinimizeTipDialog>([this] { window_->Minimize(); }, [](auto&) {}))
        << "shown for the phone's own minimise";
    EXPECT_TRUE(window_->isMinimized());

    EXPECT_TRUE(AnswerDialog<CMinimizeTipDialog>(minimise, [](CMinimizeTipDialog& tip) {
        tip.DontShowBox()->setChecked(true);
        tip.reject();
    }));
    EXPECT_EQ(GetSettingInt(kMinimizeTipDeclinedKey, 9), 0U) << "declined by Cancel";
    EXPECT_FALSE(ui_->Dialogs().IsDialogShowing());

    EXPECT_TRUE(AnswerDialog<CMinimizeTipDialog>(minimise, [](CMinimizeTipDialog& tip) {
        QTest::mouseClick(tip.DontShowBox(), Qt::LeftButton);
        QTest::mouseClick(tip.OkButton(), Qt::LeftButton);
    }));
    GetSettingsStore()->Flush();
    EXPECT_EQ(CSettingsStore().GetSettingInt(kMinimizeTipDeclinedKey, 9), 1U);
    EXPECT_FALSE(AnswerDialog<CMinimizeTipDialog>(minimise, [](auto&) {})) << "shown once declined";
}

// The exit tip shows how the phone launches and changes it; the phone closes after it.
TEST_F(MainWindowTest, TheExitTipSetsHowThePhoneLaunchesAndThePhoneThenCloses) {
    SetSetting(kExitTipDeclinedKey, "0", true);
    EXPECT_TRUE(AnswerDialog<CExitTipDialog>([this] { window_->Exit(); },
                                             [](CExitTipDialog& tip) {
                                                 EXPECT_FALSE(tip.LaunchAtLoginBox()->isChecked());
                                                 EXPECT_FALSE(tip.LaunchHiddenBox()->isChecked());
                                                 QTest::mouseClick(tip.LaunchAtLoginBox(), Qt::LeftButton);
                                                 QTest::mouseClick(tip.LaunchHiddenBox(), Qt::LeftButton);
                                                 QTest::mouseClick(tip.DontShowBox(), Qt::LeftButton);
                                                 QTest::mouseClick(tip.OkButton(), Qt::LeftButton);
                                             }));
    EXPECT_TRUE(ui_->IsClosing());
    EXPECT_FALSE(ui_->Dialogs().IsDialogShowing());
    EXPECT_TRUE(platform::IsLaunchAtLogin());
    GetSettingsStore()->Flush();
    const CSettingsStore next;
    EXPECT_EQ(next.GetSettingInt("settings:StartMinimized", 9), 1U);
    EXPECT_EQ(next.GetSettingInt(kExitTipDeclinedKey, 9), 1U);

    // Shown again, it starts from what it set; Cancel changes nothing.
    ExitTipServices services;
    services.isLaunchAtLogin = [] { return platform::IsLaunchAtLogin(); };
    services.setLaunchAtLogin = [](bool) { ADD_FAILURE() << "Cancel changed launch at log-in"; };
    CExitTipDialog again(*store_, std::move(services));
    EXPECT_TRUE(again.LaunchAtLoginBox()->isChecked());
    EXPECT_TRUE(again.LaunchHiddenBox()->isChecked());
    again.LaunchHiddenBox()->setChecked(false);
    again.reject();
    EXPECT_EQ(GetSettingInt("settings:StartMinimized", 9), 1U);
}

TEST_F(MainWindowTest, TypesDialsHoldsAnswersAndHangsUpWithKeysAndClicks) {
    ui_->ShowRegistrationState(2);
    QLineEdit* field = window_->DialField();
    EXPECT_EQ(window_->focusWidget(), field) << "the window opens ready to type";
    Screenshot(*window_, "idle");

    QTest::keyClicks(window_, "555 12-34");  // typed anywhere, it lands in the field
    EXPECT_EQ(field->text(), "555 12-34");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(Calls(2), (std::vector<std::string>{
                            "SelectLine | line 1",
                            "PlaceCall | line 1 | 'sip:5551234@example.net' | u32 0 | '555 12-34'"}));
    EXPECT_TRUE(field->text().isEmpty());

    ui_->UpdateLineState(LineId(1), -1, CallState::Connected, false);
    ui_->SetLineCaller(LineId(1), CVsString("<b>Bob</b> & Co"), CVsString("sip:5551234@example.net"),
                       CVsString("c1"));
    ui_->SetLineCodec(LineId(1), PayloadType::G711uLaw);
    Screenshot(*window_, "connected");

    // A second call on the other line: the first is held by choosing the line.
    field->setText("alice");
    QTest::mouseClick(window_->Button("call_button"), Qt::LeftButton);
    EXPECT_EQ(Calls(2),
              (std::vector<std::string>{"SelectLine | line 2",
                                        "PlaceCall | line 2 | 'sip:alice@example.net' | u32 0 | 'alice'"}));
    ui_->UpdateLineState(LineId(1), -1, CallState::OnHold, false);
    ui_->UpdateLineState(LineId(2), -1, CallState::Connected, false);
    QTest::mouseClick(window_->Button("conference_button"), Qt::LeftButton);
    QTest::mouseClick(window_->Button("attended_transfer_button"), Qt::LeftButton);
    QTest::mouseClick(window_->Button("dial_pad_5"), Qt::LeftButton);
    EXPECT_EQ(Calls(3),
              (std::vector<std::string>{"EvaluateConference | true", "TransferToLine | line 2 | line 1",
                                        "SendDtmf | line 2 | u32 5 | true | false"}));
    Screenshot(*window_, "two_calls");

    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"HangUp | line 2"}));
    ui_->EndLineCall(LineId(2));
    QTest::mouseClick(window_->Button("line_button_1"), Qt::LeftButton);
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"SelectLine | line 1"}));
    ui_->EndLineCall(LineId(1));

    // An incoming call: Enter answers it.
    ui_->UpdateLineState(LineId(2), -1, CallState::IncomingRinging, true);
    ui_->SetLineCaller(LineId(2), CVsString("Carol"), CVsString("sip:carol@example.net"), CVsString("c2"));
    Screenshot(*window_, "incoming");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"SelectLine | line 2"}));

    // Escape with nothing to end clears the field; paste puts the clipboard in it.
    ui_->EndLineCall(LineId(2));
    field->setText("junk");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    QApplication::clipboard()->setText("sip:dave@example.org");
    QTest::keySequence(field, QKeySequence::Paste);
    EXPECT_EQ(field->text(), "sip:dave@example.org");
}

class MinimizedStartTest : public MainWindowFixture {
  protected:
    MinimizedStartTest() { startIni_ = "[settings]\nStartMinimized=1\n"; }
};

TEST_F(MinimizedStartTest, TheSettingStartsTheWindowMinimisedUntilALaterStart) {
    EXPECT_TRUE(window_->isMinimized());
    ui_->OnLaterStart(CVsString());
    EXPECT_FALSE(window_->isMinimized());
}

class GreyingTest : public MainWindowFixture {
  protected:
    GreyingTest() { startIni_ = "[settings]\nInactiveGreyness=100\n"; }
};

// Where the settings ask for it, a window that loses the focus is shown as a grey picture of itself,
// taken again as what it shows changes, and the focus brings the live window back.
TEST_F(GreyingTest, AWindowWithoutTheFocusIsGreyedUntilItHasItAgain) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    EXPECT_FALSE(window_->IsGreyed());
    QLabel* picture = window_->GreyedPicture();
    EXPECT_FALSE(picture->isVisible());
    // The call key is green in the window and grey in its picture.
    const QPoint call = window_->Button("call_button")->geometry().center();
    const QImage live = window_->grab().toImage();
    const QColor green = live.pixelColor(call * live.devicePixelRatio());
    EXPECT_NE(green.red(), green.green());

    QWidget other;
    other.resize(50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(window_->IsGreyed());
    ASSERT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->geometry(), window_->rect());
    const QImage shown = picture->pixmap().toImage();
    const QColor grey = shown.pixelColor(call * shown.devicePixelRatio());
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    Screenshot(*window_, "greyed_window");

    const qint64 before = picture->pixmap().cacheKey();
    ui_->UpdateLineState(LineId(1), -1, CallState::IncomingRinging, true);
    QTRY_VERIFY_WITH_TIMEOUT(picture->pixmap().cacheKey() != before, 5000);

    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    EXPECT_FALSE(window_->IsGreyed());
    EXPECT_FALSE(picture->isVisible());
}

TEST_F(MainWindowTest, TheAlternativeBackgroundIsTheSkinsOwn) {
    const QColor usual = window_->palette().color(QPalette::Window);
    EXPECT_EQ(usual, QColor(0xF3, 0xF5, 0xF7));
    ui_->ShowAlternativeBackground(true);
    QApplication::processEvents();
    EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0xE9, 0xEE, 0xF6));
    ui_->ShowAlternativeBackground(false);
    QApplication::processEvents();
    EXPECT_EQ(window_->palette().color(QPalette::Window), usual);
}

TEST_F(MainWindowTest, EveryButtonHasATipAndAName) {
    for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->text().toStdString();
    }
}

TEST_F(MainWindowTest, TogglesAndSlidersReachTheSipManager) {
    QTest::mouseClick(window_->Button("mute_button"), Qt::LeftButton);
    QTest::mouseClick(window_->Button("dnd_button"), Qt::LeftButton);
    EXPECT_EQ(Calls(2), (std::vector<std::string>{"SetMute | true", "SetDoNotDisturb | true"}));
    EXPECT_TRUE(window_->Button("mute_button")->isChecked());

    QTest::mouseClick(window_->Button("speaker_button"), Qt::LeftButton);
    LevelSliderWidget* slider = window_->SpeakerSlider();
    ASSERT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->geometry(), QRect(12, 32, 28, 90)) << "the skin's speaker_background";
    Screenshot(*window_, "speaker_slider");
    QTest::keyClick(slider, Qt::Key_Down);
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"SetSpeakerVolume | u32 91"}));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 4));  // the cap closes it
    EXPECT_FALSE(slider->isVisible());

    // Set by its identifier, a slider tells its level as a drag would; another identifier sets nothing.
    window_->SetLevel(CSkinSlider::kMicrophoneId, 40);
    window_->SetLevel(CSkinSlider::kSpeakerId + 1, 10);
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"SetMicrophoneVolume | u32 40"}));
    EXPECT_EQ(window_->MicrophoneSlider()->Slider().GetValue(), 40u);
    EXPECT_EQ(window_->SpeakerSlider()->Slider().GetValue(), 91u);
}

// What the keys and the display say follows the lines: a held line is marked apart from one in a call,
// the call key says it answers while a call rings, and an address is shown without its scheme.
TEST_F(MainWindowTest, TheKeysAndTheDisplayTellWhatIsGoingOn) {
    SkinButton* line1 = window_->Button("line_button_1");
    SkinButton* call = window_->Button("call_button");
    const struct {
        CallState state;
        QString line1;
        QString call;
    } cases[] = {
        {CallState::Connected, "Line 1 \u25CF", "Call"},
        {CallState::OnHold, "Line 1 \u2016", "Call"},
        {CallState::IncomingRinging, "Line 1 \u25CF", "Answer"},
    };
    for (const auto& c : cases) {
        ui_->UpdateLineState(LineId(1), -1, c.state, c.state == CallState::IncomingRinging);
        QApplication::processEvents();
        EXPECT_EQ(line1->text(), c.line1) << CallStateName(c.state);
        EXPECT_EQ(call->text(), c.call) << CallStateName(c.state);
    }
    ui_->EndLineCall(LineId(1));
    QApplication::processEvents();
    EXPECT_EQ(call->text(), "Call");
}

// The status strip's tip names every account with its registration, one to a line, as the text it is.
TEST_F(MainWindowTest, TheStatusStripsTipTellsEachAccount) {
    SetSetting("general:Username", "alice", true);
    SetSetting("general:Username1", "<b>bob</b>", true);
    SetSetting("general:Domain1", "b.example", true);
    ui_->ShowAccountState(0, 2);
    ui_->ShowAccountState(1, 4);
    QApplication::processEvents();
    QHelpEvent help(QEvent::ToolTip, QPoint(40, 12), window_->mapToGlobal(QPoint(40, 12)));
    QApplication::sendEvent(window_, &help);
    EXPECT_EQ(QToolTip::text(),
              "<qt>alice@example.net: Registered<br>&lt;b&gt;bob&lt;/b&gt;@b.example: "
              "Registration failed");
    QToolTip::hideText();
}

// Push-to-talk: the microphone sends while the talk key is held, wherever the focus is in the window. The
// key's auto-repeat changes nothing, and a window left with the key down closes the microphone.
TEST_F(MainWindowTest, TheTalkKeyReachesTheSipManagerOnPressAndOnRelease) {
    QLineEdit* field = window_->DialField();
    const auto repeat = [field](QEvent::Type type, Qt::Key key) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(field, &event);
    };
    QTest::keyClick(field, Qt::Key_F12);  // push-to-talk is off: F12 is nobody's
    LoadIni("[settings]\nPushToTalk=1\n");
    ui_->ApplySettingsChange(0);
    EXPECT_EQ(ui_->Controls().GetTalkKey(), CUiManager::kDefaultTalkKey);

    QTest::keyPress(field, Qt::Key_F12);
    repeat(QEvent::KeyRelease, Qt::Key_F12);
    repeat(QEvent::KeyPress, Qt::Key_F12);
    EXPECT_TRUE(ui_->Controls().IsTalkKeyHeld());
    QTest::keyRelease(field, Qt::Key_F12);
    EXPECT_EQ(Calls(2), (std::vector<std::string>{"SetTalkKey | true", "SetTalkKey | false"}));

    QTest::keyPress(window_, Qt::Key_F12);
    QEvent leave(QEvent::WindowDeactivate);
    QApplication::sendEvent(window_, &leave);
    QTest::keyRelease(window_, Qt::Key_F12);  // let go elsewhere: nothing more to say
    EXPECT_FALSE(ui_->Controls().IsTalkKeyHeld());
    EXPECT_EQ(Calls(2), (std::vector<std::string>{"SetTalkKey | true", "SetTalkKey | false"}));

    // Another key from the settings; one that no keyboard here sends leaves F12 as the talk key.
    const struct {
        const char* code;
        Qt::Key key;
    } keys[] = {{"65", Qt::Key_A}, {"32", Qt::Key_Space}, {"255", Qt::Key_F12}};
    for (const auto& k : keys) {
        LoadIni(std::string("[settings]\nPushToTalkVirtualScanCode=") + k.code + "\n");
        ui_->ApplySettingsChange(0);
        QTest::keyClick(field, k.key);
        EXPECT_EQ(Calls(2), (std::vector<std::string>{"SetTalkKey | true", "SetTalkKey | false"})) << k.code;
        EXPECT_TRUE(field->text().isEmpty()) << "the talk key " << k.code << " was typed";
    }
}

// The provider's switches: which keys a ringing call offers, whether a typed address with a host is
// dialled, and whether the caller id text keeps what follows its "@".
TEST_F(MainWindowTest, TheProvidersSwitchesGateTheRingingKeysAddressDiallingAndTheHostShown) {
    const struct {
        const char* ini;
        bool refuse, forward, dialsAddress, showsHost;
    } cases[] = {
        {"", true, true, true, true},
        {"[settings]\nAllowIgnore=0\n", false, true, true, true},
        {"[settings]\nAllowSendToVoiceMail=0\n", true, false, true, true},
        {"[settings]\nAllowDialURI=0\n", true, true, false, true},
        {"[caller_id_text]\nDisplayAfterAt=0\n", true, true, true, false},
    };
    QLineEdit* field = window_->DialField();
    for (const auto& c : cases) {
        LoadIni(
            "[settings]\nAllowIgnore=1\nAllowSendToVoiceMail=1\nAllowDialURI=1\n"
            "[caller_id_text]\nDisplayAfterAt=1\n");
        LoadIni(c.ini);
        ui_->ApplySettingsChange(0);
        ui_->UpdateLineState(LineId(2), -1, CallState::IncomingRinging, true);
        ui_->SetLineCaller(LineId(2), CVsString(), CVsString("sip:carol@example.net"), CVsString("c2"));
        QApplication::processEvents();
        EXPECT_EQ(window_->Button("refuse_button")->isEnabled(), c.refuse) << c.ini;
        EXPECT_EQ(window_->Button("forward_button")->isEnabled(), c.forward) << c.ini;
        EXPECT_EQ(CallerIdText(*ui_->Lines().FindLine(LineId(2)), ui_->Lines().DisplaysAfterAt()),
                  c.showsHost ? "carol@example.net" : "carol")
            << c.ini;

        // A key that is off does nothing, and the UI manager refuses what the key would have done.
        // Escape refuses the ringing call that it shows only where the refuse key may.
        QTest::mouseClick(window_->Button("refuse_button"), Qt::LeftButton);
        QTest::mouseClick(window_->Button("forward_button"), Qt::LeftButton);
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_EQ(ui_->Lines().RefuseRinging(), c.refuse) << c.ini;
        EXPECT_EQ(ui_->Lines().ForwardRinging(), c.forward) << c.ini;
        ui_->EndLineCall(LineId(2));
        field->setText("bob@example.org");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text().isEmpty(), c.dialsAddress) << c.ini;
        ui_->Lines().ToggleConference();  // the last call, so that none is missed

        std::vector<std::string> expected;
        for (int i = 0; i < 2; ++i) {
            if (c.refuse) expected.emplace_back("RejectLine | line 2");
            if (c.forward) expected.emplace_back("SendLineToVoiceMail | line 2");
            if (c.refuse && i == 0) expected.emplace_back("RejectLine | line 2");
        }
        if (c.dialsAddress) {
            expected.emplace_back("SelectLine | line 2");
            expected.emplace_back("PlaceCall | line 2 | 'bob@example.org' | u32 0 | 'bob@example.org'");
        }
        expected.emplace_back("EvaluateConference | true");
        EXPECT_EQ(Calls(expected.size()), expected) << c.ini;
        field->clear();
    }
}

// Other parts of the phone press the skinned buttons by number, and pop the level sliders up by theirs.
TEST_F(MainWindowTest, ButtonStatesShowTheNumberedButtonsPressedAndPopTheSlidersUp) {
    const auto pressed = [this] {
        std::vector<std::string> down;
        for (const char* element : {"line_button_1", "call_button", "refuse_button", "dial_pad_#",
                                    "hide_button", "speaker_button", "microphone_button"}) {
            if (window_->Button(element)->isDown()) down.emplace_back(element);
        }
        return down;
    };
    const struct {
        std::uint32_t index, state;
        std::vector<std::string> down;
    } cases[] = {
        {2, 1, {"call_button"}},
        {2, 7, {}},  // any state but 1 releases
        {0, 1, {"line_button_1"}},
        {12, 1, {"line_button_1"}},  // the refuse key is off while nothing rings
        {46, 1, {"line_button_1"}},
        {99, 1, {"line_button_1"}},
        {25, 1, {"line_button_1", "dial_pad_#"}},
        {27, 1, {"line_button_1", "dial_pad_#", "hide_button"}},
        {44, 1, {"line_button_1", "dial_pad_#", "hide_button", "speaker_button"}},
        {45, 1, {"line_button_1", "dial_pad_#", "hide_button", "speaker_button", "microphone_button"}},
        {0, 0, {"dial_pad_#", "hide_button", "speaker_button", "microphone_button"}},
    };
    for (const auto& c : cases) {
        ui_->Proxy().SetButtonState(c.index, c.state);
        RunPending();
        EXPECT_EQ(pressed(), c.down) << c.index << " " << c.state;
    }
    ui_->SetButtonState(CSkinSlider::kMicrophoneId, 1);
    EXPECT_TRUE(window_->MicrophoneSlider()->isVisible());
    EXPECT_FALSE(window_->SpeakerSlider()->isVisible());
    ui_->SetButtonState(CSkinSlider::kSpeakerId, 1);
    ui_->SetButtonState(CSkinSlider::kMicrophoneId, 0);
    EXPECT_FALSE(window_->MicrophoneSlider()->isVisible());
    EXPECT_TRUE(window_->SpeakerSlider()->isVisible());
}

// Keys from outside the window, such as a handset's, reach the button they are bound to: pressed on the
// key's press and acting on its release, as a click would.
TEST_F(MainWindowTest, KeysFromOutsideTheWindowWorkTheButtonsTheyAreBoundTo) {
    constexpr std::uint32_t kReturn = 0x0D, kEscape = 0x1B, kF2 = 0x71;
    QLineEdit* field = window_->DialField();
    for (const char digit : {'5', '0'}) {
        ui_->Proxy().PressKey(static_cast<std::uint32_t>(digit), 0, false);
        RunPending();
        EXPECT_TRUE(window_->Button(std::string("dial_pad_") + digit)->isDown());
        ui_->Proxy().ReleaseKey(static_cast<std::uint32_t>(digit), 0, false);
        RunPending();
        EXPECT_FALSE(window_->Button(std::string("dial_pad_") + digit)->isDown());
    }
    EXPECT_EQ(field->text(), "50");
    // Meant for the page view, which the window does not have; bound to nothing: no button takes them.
    ui_->PressKey('7', 0, true);
    ui_->ReleaseKey('7', 0, true);
    ui_->PressKey(kF2, 0, false);
    ui_->ReleaseKey(kF2, 0, false);
    ui_->ReleaseKey('8', 0, false);  // a release without its press does nothing
    EXPECT_EQ(field->text(), "50");

    ui_->PressKey(kReturn, 0, false);
    ui_->ReleaseKey(kReturn, 0, false);
    EXPECT_EQ(Calls(2),
              (std::vector<std::string>{"SelectLine | line 1",
                                        "PlaceCall | line 1 | 'sip:50@example.net' | u32 0 | '50'"}));
    ui_->UpdateLineState(LineId(1), -1, CallState::Connected, false);
    ui_->PressKey(kEscape, 0, false);
    ui_->ReleaseKey(kEscape, 0, false);
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"HangUp | line 1"}));

    // Once the phone closes, they go nowhere.
    ui_->BeginClose();
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"BeginClosing"}));
    ui_->PressKey('5', 0, false);
    EXPECT_FALSE(window_->Button("dial_pad_5")->isDown());
}

// The USB handset: lifted, it answers the ringing call, or dials what is typed, and brings the window
// forward unless the settings say otherwise; put down, it ends the call shown.
TEST_F(MainWindowTest, TheHandsetAnswersDialsAndHangsUpAsTheCallKeysDo) {
    window_->SetHidden(true);
    ui_->UpdateLineState(LineId(2), -1, CallState::IncomingRinging, true);
    ui_->Proxy().OnHandsetOffHook();
    RunPending();
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"SelectLine | line 2"}));
    EXPECT_TRUE(window_->isVisible()) << "lifting the handset left the window hidden";
    ui_->UpdateLineState(LineId(2), -1, CallState::Connected, false);
    ui_->Proxy().OnHandsetOnHook();
    RunPending();
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"HangUp | line 2"}));
    ui_->EndLineCall(LineId(2));

    LoadIni("[settings]\nUSBOffHookPopToTop=0\n");
    ui_->ApplySettingsChange(0);
    window_->SetHidden(true);
    window_->DialField()->setText("alice");
    ui_->OnHandsetOffHook();
    EXPECT_EQ(Calls(2),
              (std::vector<std::string>{"SelectLine | line 2",
                                        "PlaceCall | line 2 | 'sip:alice@example.net' | u32 0 | 'alice'"}));
    EXPECT_FALSE(window_->isVisible());
    ui_->UpdateLineState(LineId(2), -1, CallState::Dialling, false);
    ui_->OnHandsetOnHook();
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"HangUp | line 2"}));
}

// A line chosen without a call puts what was dialled on it back into the dial field.
TEST_F(MainWindowTest, RefreshingTheCurrentLineShowsWhatWasDialledOnAChosenLine) {
    QLineEdit* field = window_->DialField();
    ASSERT_TRUE(ui_->Lines().Dial("5551234"));
    Calls(2);
    ui_->UpdateLineState(LineId(1), -1, CallState::Connected, false);
    ui_->RefreshCurrentLine(true);
    EXPECT_TRUE(field->text().isEmpty()) << "a line in a call changed the field";
    ui_->EndLineCall(LineId(1));
    ui_->UpdateLineState(LineId(1), -1, CallState::LineChosen, false);
    ui_->Proxy().RefreshCurrentLine(false);
    RunPending();
    EXPECT_EQ(field->text(), "5551234");
}

// Hidden from outside, the window is a headless phone's until it is shown again or brought forward.
TEST_F(MainWindowTest, AWindowHiddenFromOutsideMarksThePhoneHeadlessUntilItIsShown) {
    ui_->Proxy().SetWindowHidden(true);
    RunPending();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(ui_->IsHeadless());
    ui_->SetWindowHidden(false);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(ui_->IsHeadless());
    ui_->SetWindowHidden(true);
    ui_->OnLaterStart(CVsString());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(ui_->IsHeadless());
}

// The minimise box and the hide button, as the settings have them.
TEST_F(MainWindowTest, TheSettingsMakeMinimisingHideAndTheHideButtonQuit) {
    window_->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(window_->isMinimized());
    EXPECT_TRUE(window_->isVisible());
    ui_->OnLaterStart(CVsString());
    QTest::mouseClick(window_->Button("hide_button"), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(ui_->IsClosing());

    LoadIni("[settings]\nminimize_button_hides=1\nhide_button_exits=1\n");
    ui_->ApplySettingsChange(0);
    ui_->OnLaterStart(CVsString());
    window_->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized()) << "a hidden window comes back minimised";
    ui_->OnLaterStart(CVsString());
    QTest::mouseClick(window_->Button("hide_button"), Qt::LeftButton);
    EXPECT_TRUE(ui_->IsClosing());
    EXPECT_EQ(Calls(1), (std::vector<std::string>{"BeginClosing"}));
}

// F7 turns the letters typed into the dial field into the digits of their dial pad keys, and back; the
// choice holds across starts.
TEST_F(MainWindowTest, TheLettersKeyMakesTypedLettersDialPadDigits) {
    QLineEdit* field = window_->DialField();
    QTest::keyClick(field, Qt::Key_F7);
    EXPECT_TRUE(ui_->Controls().GetToggle(UiToggle::LettersToDigits));
    EXPECT_TRUE(GetSettingBool("settings:LettersToDigitMode", false));
    QTest::keyClicks(field, "1-800-Flowers");
    EXPECT_EQ(field->text(), "1-800-3569377");
    field->clear();
    field->clearFocus();
    QTest::keyClicks(window_, "pqrs wxyz");  // typed anywhere, it lands in the field as digits
    EXPECT_EQ(field->text(), "7777 9999");
    QTest::keyClick(window_, Qt::Key_F7);
    EXPECT_FALSE(GetSettingBool("settings:LettersToDigitMode", true));
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(field->text(), "7777 9999ab");
}

TEST_F(MainWindowTest, TheProxySheetOpensReadyToTypeTheFirstName) {
    ProxySheet sheet([] {}, nullptr);
    sheet.show();
    QApplication::processEvents();
    EXPECT_EQ(sheet.focusWidget(), sheet.Page(0)->Field(ProxyField::DisplayName));
}

TEST_F(MainWindowTest, TheProxySheetSaysWhatIsMissingAndAppliesTheAccount) {
    int applied = 0;
    ProxySheet sheet([&applied] { ++applied; }, nullptr);
    sheet.show();
    ProxyPageWidget* page = sheet.Page(0);
    EXPECT_EQ(page->Field(ProxyField::Password)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(page->ApplyButton()->isEnabled());
    QTest::keyClicks(page->Field(ProxyField::Username), "ann");
    QTest::mouseClick(page->ApplyButton(), Qt::LeftButton);
    EXPECT_FALSE(page->Problem()->text().isEmpty()) << "an empty display name was passed over in silence";
    EXPECT_EQ(sheet.focusWidget(), page->Field(ProxyField::DisplayName))
        << "the missing field takes the keys";
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(GetSetting("general:Username", "").view(), "");
    Screenshot(sheet, "proxy_sheet_missing");

    QTest::keyClicks(page->Field(ProxyField::DisplayName), "Ann");
    QTest::keyClicks(page->Field(ProxyField::Password), "pa ss");
    QTest::mouseClick(page->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(GetSetting("general:Username", "").view(), "ann");
    EXPECT_EQ(GetSetting("general:DisplayName", "").view(), "Ann");
    EXPECT_EQ(GetEncipheredSetting("general:Password", "").view(), "pa ss");
    EXPECT_FALSE(HasPermanentSetting("general:ProxyServerEnabled")) << "an untouched switch was written";
    EXPECT_EQ(AllFiles().find("pa ss"), std::string::npos);
    EXPECT_FALSE(page->ApplyButton()->isEnabled());
    Screenshot(sheet, "proxy_sheet_saved");
}

TEST_F(MainWindowTest, TheSheetsOkStoresEveryChangedPageAndCancelStoresNothing) {
    const auto click = [](ProxySheet& sheet, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(sheet.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    };
    int applied = 0;
    ProxySheet sheet([&applied] { ++applied; }, nullptr);
    sheet.show();
    QTest::keyClicks(sheet.Page(0)->Field(ProxyField::DisplayName), "Ann");
    QTest::keyClicks(sheet.Page(0)->Field(ProxyField::Username), "ann");
    QTest::keyClicks(sheet.Page(2)->Field(ProxyField::Username), "third");
    click(sheet, QDialogButtonBox::Ok);
    // The complete page is stored; the one that lacks its display name keeps the sheet open, in front.
    EXPECT_EQ(GetSetting("general:Username", "").view(), "ann");
    EXPECT_EQ(GetSetting("general:Username2", "").view(), "");
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Tabs()->currentWidget(), sheet.Page(2));
    EXPECT_FALSE(sheet.Page(2)->Problem()->text().isEmpty());

    QTest::keyClicks(sheet.Page(2)->Field(ProxyField::DisplayName), "Third");
    QTest::keyClicks(sheet.Page(2)->Field(ProxyField::Domain), "third.example.net");
    click(sheet, QDialogButtonBox::Ok);
    EXPECT_EQ(GetSetting("general:Username2", "").view(), "third");
    EXPECT_EQ(applied, 2) << "one account change for what OK stored";
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(HasPermanentSetting("general:Username1")) << "an untouched page was stored";

    ProxySheet again([&applied] { ++applied; }, nullptr);
    again.show();
    EXPECT_EQ(again.Page(0)->Field(ProxyField::Username)->text(), "ann");
    QTest::keyClicks(again.Page(0)->Field(ProxyField::Username), "-more");
    click(again, QDialogButtonBox::Cancel);
    EXPECT_EQ(GetSetting("general:Username", "").view(), "ann");
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

TEST_F(MainWindowTest, TheLanguageDialogStoresTheChoiceOnlyOnOk) {
    const auto click = [](LanguageDialog& dialog, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    };
    LanguageDialog dialog({"Deutsch", "Suomi"}, nullptr);
    dialog.show();
    ASSERT_EQ(dialog.List()->count(), 3);
    EXPECT_EQ(dialog.List()->item(0)->text(), "English");
    EXPECT_EQ(dialog.List()->currentRow(), 0) << "the first entry is chosen at the start";
    Screenshot(dialog, "language_dialog");
    dialog.List()->setCurrentRow(1);
    click(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(GetSetting("language:ini_file", "").view(), "");

    dialog.show();
    click(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GetSetting("language:ini_file", "").view(), "language_Deutsch.ini");
    GetSettingsStore()->Flush();
    EXPECT_NE(AllFiles().find("language_Deutsch.ini"), std::string::npos)
        << "the choice must hold for the next start";

    dialog.show();
    dialog.List()->setCurrentRow(0);
    click(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(GetSetting("language:ini_file", "").view(), "default");
}

TEST_F(MainWindowTest, TheSplashStandsAtItsSizeWithTheProgramsTitle) {
    const std::unique_ptr<SplashScreen> splash = ShowSplashScreen();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(SplashScreen::kWidth, SplashScreen::kHeight));
    EXPECT_EQ(splash->windowTitle(), "Tessel CE");
    Screenshot(*splash, "splash");
}

TEST_F(MainWindowTest, TheStartAsksForALanguageOnlyWhenNoneIsChosenOrWhenAsked) {
    // Answers the question that the start puts up, as a user would.
    QString seen;
    const auto answer = [&seen](int row) {
        QTimer::singleShot(0, [&seen, row] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr) << "no question was put";
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen = box->windowTitle() + "|" + box->text();
                box->accept();
            } else if (auto* dialog = dynamic_cast<LanguageDialog*>(modal)) {
                seen = "dialog";
                dialog->List()->setCurrentRow(row);
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            }
        });
    };
    TempFolder none;
    const std::vector<std::filesystem::path> nothing = {none.path()};
    ChooseLanguage(nothing, false);  // nothing to offer and nobody asked: no window at all
    answer(0);
    ChooseLanguage(nothing, true);
    EXPECT_EQ(seen, "Choose a Language|There are no alternative languages available.");
    EXPECT_EQ(GetSetting("language:ini_file", "").view(), "");

    // A language file in the user's folder is offered though the program's folder has none.
    TempFolder user;
    std::ofstream(user / "language_Deutsch.ini") << "[dialogs]\n";
    const std::vector<std::filesystem::path> folders = {user.path(), none.path()};
    seen.clear();
    answer(1);
    ChooseLanguage(folders, false);
    EXPECT_EQ(seen, "dialog");
    EXPECT_EQ(GetSetting("language:ini_file", "").view(), "language_Deutsch.ini");
    ChooseLanguage(folders, false);  // chosen once: the next start does not ask
    answer(0);
    ChooseLanguage(folders, true);
    EXPECT_EQ(GetSetting("language:ini_file", "").view(), "default");
}

}  // namespace
}  // namespace ringwell::testing
