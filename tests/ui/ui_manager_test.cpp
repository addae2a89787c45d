// The UI manager's windowless core on a test's own UI thread: it lets the SIP manager start, takes the
// program's argument, shows its diagnostics text when headless, and closes by asking the SIP manager to
// unregister, quitting when it may or when the SIP manager stays silent.
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "core/thread/work_dispatcher.h"
#include "settings/settings_accessors.h"
#include "settings/settings_store.h"
#include "settings/settings_text_loader.h"
#include "temp_folder.h"

namespace ringwell::testing {
namespace {

class UiManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        timers_ = MakeComponent<CVsTimerQueue>(clock_);
        sip_ = MakeComponent<RecordingSipManager>();
        sip_->RegisterAll(owner_.Target());
    }

    void TearDown() override {
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        if (started_) dispatcher.Notify(5, true);
        if (ui_) ui_->UnregisterAll();
        sip_->UnregisterAll();
        dispatcher.ReleaseComponents();
        ui_.reset();
        sip_.reset();
        RunUiWork();
    }

    // Makes the UI manager on this thread and sends it the two start phases.
    void Start(bool headless, CVsString pending = {},
               std::function<std::unique_ptr<IUiView>(CUiManager&)> makeView = {}) {
        UiManagerHost host;
        host.headless = headless;
        host.quit = [this] { ++quits_; };
        host.writeHeadlessText = [this](std::string_view text) { written_ += text; };
        host.takePendingArgument = [this, pending]() mutable {
            ++pendingTaken_;
            return std::exchange(pending, CVsString());
        };
        host.windowUp = [this] { ++windowsUp_; };
        host.timers = timers_.get();
        host.clock = &clock_;
        // The manager's logic without a window; the window has tests of its own.
        host.makeView =
            makeView ? std::move(makeView) : [](CUiManager&) { return std::unique_ptr<IUiView>(); };
        ui_ = MakeComponent<CUiManager>(std::move(host));
        const auto where = VsWorkTarget::ForThread(CVsMessageQueue::ForCurrentThread()->GetThreadId());
        ui_->RegisterAll(where);
        // Publishing its proxy by name also lists the manager for the phases.
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        dispatcher.Notify(1, true);
        dispatcher.Notify(2, true);
        started_ = true;
    }

    static void RunUiWork() {
        ThreadMessage message;
        while (CVsMessageQueue::ForCurrentThread()->TryGet(message)) {
            CVsWorkDispatcher::ExecuteWork(message);
            message = ThreadMessage{};
        }
    }
    // Moves the clock on, fires what is due and runs what that queued to this thread.
    void Elapse(std::uint64_t milliseconds) {
        clock_.Advance(milliseconds);
        timers_->Process();
        RunUiWork();
    }

    ManualTickClock clock_{1000};
    ComponentPtr<CVsTimerQueue> timers_;
    OwnerThread owner_;
    ComponentPtr<RecordingSipManager> sip_;
    ComponentPtr<CUiManager> ui_;
    std::string written_;
    int quits_ = 0;
    int pendingTaken_ = 0;
    int windowsUp_ = 0;
    bool started_ = false;
};

TEST_F(UiManagerTest, StartLetsTheSipManagerStartAndTakesTheProgramsArgument) {
    Start(false, CVsString("sip:alice@example.net"));
    ASSERT_TRUE(sip_->WaitForCalls(5));
    const std::vector<std::string> calls = sip_->Texts();
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "AllowStartup");
    // The argument is dialled like a typed address, on a line that is also selected.
    EXPECT_EQ(calls[3], "SelectLine | line 1");
    EXPECT_EQ(calls[4], "PlaceCall | line 1 | 'sip:alice@example.net' | u32 0 | 'sip:alice@example.net'");
    EXPECT_EQ(pendingTaken_, 1);
    EXPECT_EQ(ui_->GetLastArgument(), "sip:alice@example.net");
    EXPECT_NE(ui_->GetDiagnosticsText().find("Argument: sip:alice@example.net\r\n"), std::string::npos);
    EXPECT_TRUE(written_.empty()) << "a phone with a window writes nothing to standard error";
}

TEST_F(UiManagerTest, HeadlessWritesItsHeaderAndEveryLineOnceThroughTheProxy) {
    Start(true);
    ui_->Proxy().AppendDiagnosticText(CVsString("SEND >> REGISTER\r\n"));
    RunUiWork();
    ui_->OnArgument(CVsString("5551234"));
    const std::string expected = std::string(DiagnosticsText::kNotice) + "\r\n" +
                                 std::string(DiagnosticsText::kProductLine) +
                                 "\r\n\r\nSEND >> REGISTER\r\nArgument: 5551234\r\n";
    EXPECT_EQ(written_, expected);
    EXPECT_EQ(ui_->GetDiagnosticsText(), expected);
    EXPECT_EQ(windowsUp_, 0) << "a headless phone told of a window";
}

TEST_F(UiManagerTest, CloseUnregistersFirstAndQuitsOnceTheSipManagerPermits) {
    Start(true);
    ui_->BeginClose();
    ui_->BeginClose();  // a second close button press or signal changes nothing
    ASSERT_TRUE(sip_->WaitForCalls(4));
    EXPECT_EQ(sip_->Texts(), (std::vector<std::string>{"AllowStartup", "SetMicrophoneVolume | u32 100",
                                                       "SetSpeakerVolume | u32 100", "BeginClosing"}));
    Elapse(1000);
    EXPECT_EQ(quits_, 0) << "quit before the SIP manager had unregistered";

    ui_->Proxy().PermitQuit();
    RunUiWork();
    Elapse(CUiManager::kQuitDelayMs - 1);
    EXPECT_EQ(quits_, 0);
    Elapse(1);
    EXPECT_EQ(quits_, 1);
    Elapse(10000);
    EXPECT_EQ(quits_, 1) << "the deadline quit a second time";
}

TEST_F(UiManagerTest, ASilentSipManagerDoesNotHoldTheCloseBeyondTheDeadline) {
    Start(true);
    ui_->BeginClose();
    Elapse(2999);
    EXPECT_EQ(quits_, 0);
    Elapse(1);
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(timers_->GetCount(), 0u) << "a timer of closing was left behind";
}

TEST_F(UiManagerTest, WithoutASipManagerCloseQuitsAtOnce) {
    sip_->UnregisterAll();
    Start(true);
    ui_->BeginClose();
    Elapse(CUiManager::kQuitDelayMs);
    EXPECT_EQ(quits_, 1);
}

// Without a window: the option and the page view's mark are kept, the handset answers the ringing call
// and ends it, and a phone that has no window to show stays headless.
TEST_F(UiManagerTest, AWindowlessPhoneKeepsItsMarksAnswersWithTheHandsetAndStaysHeadless) {
    Start(true);
    ASSERT_TRUE(sip_->WaitForCalls(3));
    ui_->Proxy().SetUiOption(true);
    ui_->Proxy().ActivatePageView();
    ui_->Proxy().SetWindowHidden(false);
    ui_->Proxy().SetButtonState(2, 1);
    ui_->Proxy().PressKey('5', 0, false);
    RunUiWork();
    EXPECT_TRUE(ui_->GetUiOption());
    EXPECT_TRUE(ui_->IsPageViewActive());
    EXPECT_TRUE(ui_->IsHeadless());

    ui_->UpdateLineState(LineId(1), -1, CallState::IncomingRinging, true);
    ui_->OnHandsetOnHook();  // nothing to end: a ringing call is not hung up
    ui_->OnHandsetOffHook();
    ui_->UpdateLineState(LineId(1), -1, CallState::Connected, false);
    ui_->OnHandsetOnHook();
    ASSERT_TRUE(sip_->WaitForCalls(5));
    EXPECT_EQ(sip_->Texts()[3], "SelectLine | line 1");
    EXPECT_EQ(sip_->Texts()[4], "HangUp | line 1");
}

TEST_F(UiManagerTest, AnEndedCallShowsItsLengthUntilTheLinesNextCall) {
    Start(true);
    ui_->UpdateLineState(LineId(2), -1, CallState::Connected, false);
    clock_.Advance(65000);
    ui_->EndLineCall(LineId(2));
    clock_.Advance(5000);
    const CUiLineRecord* record = ui_->Lines().FindLine(LineId(2));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ui_->Lines().CallTimeText(*record), "00:01:05");
    ui_->UpdateLineState(LineId(2), -1, CallState::IncomingRinging, true);
    EXPECT_EQ(ui_->Lines().CallTimeText(*record), "") << "a ringing call showed the last call's length";
}

// A window that only counts how often the settings dialog was asked to open.
class CountingView final : public IUiView {
  public:
    explicit CountingView(int& opened, bool& shown) : opened_(opened), shown_(shown) {}
    void Refresh() override {}
    [[nodiscard]] bool IsShown() const override { return shown_; }
    [[nodiscard]] bool IsMinimized() const override { return false; }
    void SetHidden(bool hidden) override { shown_ = !hidden; }
    void BringToFront() override { shown_ = true; }
    void Minimize() override {}
    void OpenSettingsDialog() override { ++opened_; }
    void ShowDiagnosticsText() override {}
    void SetButtonPressed(std::uint32_t, bool) override {}
    bool OfferKey(std::uint32_t, bool) override { return false; }
    void PressCallKey() override {}
    void ShowDialText(std::string_view) override {}

  private:
    int& opened_;
    bool& shown_;
};

// The UI manager over a settings store of its own.
class UiManagerSettingsTest : public UiManagerTest {
  protected:
    void UseSettings(std::string_view ini) {
        LoadSettingsText(ini, store_.memory(), false, false);
        SetSettingsStore(&store_);
    }
    void StartWithView(std::string_view ini = {}) {
        UseSettings(ini);
        Start(false, {}, [this](CUiManager&) {
            return std::unique_ptr<IUiView>(std::make_unique<CountingView>(opened_, shown_));
        });
    }
    void TearDown() override {
        UiManagerTest::TearDown();
        SetSettingsStore(nullptr);
    }

    TempUserFolder folder_;
    CSettingsStore store_;
    int opened_ = 0;
    bool shown_ = true;
};

// The provider's balance: asked when the phone becomes registered and after each call that was talked on,
// with the account's credentials; its reply is shown, and the settings it carries are applied.
TEST_F(UiManagerSettingsTest, AsksForTheBalanceOnceRegisteredAndAfterEachTalkedCall) {
    auto http = MakeComponent<RecordingHttpManager>();
    http->RegisterAll(owner_.Target());
    StartWithView(
        "[general]\nUsername=alice\n[balance_text]\nhref=https://example.test/balance\n"
        "[permanent]\ngeneral:Domain=1\n");
    ui_->ShowRegistrationState(2);
    ui_->ShowRegistrationState(2);  // a repeated report is not a new registration
    ui_->UpdateLineState(LineId(1), -1, CallState::IncomingRinging, true);
    ui_->EndLineCall(LineId(1));  // refused unanswered: it cost nothing
    ui_->UpdateLineState(LineId(2), -1, CallState::Connected, false);
    ui_->EndLineCall(LineId(2));
    ASSERT_TRUE(http->WaitForCalls(4));
    // Each line's first report also makes its display record, which the HTTP manager hears of.
    EXPECT_EQ(http->Texts(),
              (std::vector<std::string>{"RequestBalance | 'alice' | ''", "OnNewLineRecord | u32 0",
                                        "OnNewLineRecord | u32 0", "RequestBalance | 'alice' | ''"}));

    // The managers that keep settings hear of a reply that changed some, and of no other.
    auto audio = MakeComponent<RecordingAudioManager>();
    auto rtp = MakeComponent<RecordingRtpManager>();
    auto tunnel = MakeComponent<RecordingTunnelManager>();
    audio->RegisterAll(owner_.Target());
    rtp->RegisterAll(owner_.Target());
    tunnel->RegisterAll(owner_.Target());
    ui_->Proxy().ShowBalance(CVsString("Balance=\"10.00 EUR\"\n"));
    RunUiWork();
    EXPECT_EQ(ui_->Provider().GetBalanceText(), "10.00 EUR");

    ASSERT_TRUE(store_.HasPermanentSetting("general:Domain"));
    const int openedBefore = opened_;
    ui_->Proxy().ShowBalance(
        CVsString("Balance=\"12.50 EUR\"\n[general]\nmemory:string:Note=paid\n"
                  "registry:unlock:Domain=1\nmenu:Proxies=1\n"));
    RunUiWork();
    EXPECT_EQ(ui_->Provider().GetBalanceText(), "12.50 EUR");
    EXPECT_EQ(store_.GetSetting("general:Note", "").str(), "paid");
    EXPECT_FALSE(store_.HasPermanentSetting("general:Domain")) << "the provider's answer may unpin a setting";
    EXPECT_EQ(opened_, openedBefore + 1) << "the provider's menu command opens the settings window";
    ASSERT_TRUE(audio->WaitForCalls(1));
    ASSERT_TRUE(rtp->WaitForCalls(1));
    ASSERT_TRUE(tunnel->WaitForCalls(1));
    EXPECT_EQ(audio->Texts(), std::vector<std::string>{"ReloadSettings"});
    EXPECT_EQ(rtp->Texts(), std::vector<std::string>{"ReloadSettings"});
    EXPECT_EQ(tunnel->Texts(), std::vector<std::string>{"LookupBurrowServer"});
    ASSERT_TRUE(sip_->WaitForCalls(1));
    const auto sipCalls = sip_->Texts();
    EXPECT_EQ(std::count(sipCalls.begin(), sipCalls.end(), "ReloadSettings"), 1);
    for (auto* manager :
         {static_cast<CVsThreadComponent*>(audio.get()), static_cast<CVsThreadComponent*>(rtp.get()),
          static_cast<CVsThreadComponent*>(tunnel.get()), static_cast<CVsThreadComponent*>(http.get())})
        manager->UnregisterAll();
}

// A line's display record is made once, on its first use: only then does the HTTP manager hear of a new
// line; a look-up that only finds, or that finds one already made, tells nobody. While the phone closes, a
// record that appears is a call that is hung up at once.
TEST_F(UiManagerSettingsTest, TellsTheHttpManagerOfEachNewLineRecordAndHangsUpOneMadeWhileClosing) {
    auto http = MakeComponent<RecordingHttpManager>();
    http->RegisterAll(owner_.Target());
    StartWithView();
    EXPECT_EQ(ui_->Lines().FindOrCreateLineRecord(LineId::None(), false, true), nullptr);
    EXPECT_EQ(ui_->Lines().FindOrCreateLineRecord(LineId(2), true, false), nullptr);
    CUiLineRecord* made = ui_->Lines().FindOrCreateLineRecord(LineId(2), false, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ui_->Lines().GetCurrentLine(), LineId(2));
    EXPECT_EQ(ui_->Lines().FindOrCreateLineRecord(LineId(2), false, false), made);
    EXPECT_EQ(ui_->Lines().FindOrCreateLineRecord(LineId(2), true, false), made);
    ASSERT_TRUE(http->WaitForCalls(1));

    ASSERT_TRUE(sip_->WaitForCalls(1));
    const std::size_t before = sip_->Texts().size();
    ui_->BeginClose();
    ASSERT_NE(ui_->Lines().FindOrCreateLineRecord(LineId(1), false, false), nullptr);
    ASSERT_NE(ui_->Lines().FindOrCreateLineRecord(LineId(2), false, false), nullptr);
    ASSERT_TRUE(http->WaitForCalls(2));
    ASSERT_TRUE(sip_->WaitForCalls(before + 2));
    const std::vector<std::string> sip = sip_->Texts();
    EXPECT_EQ(std::vector<std::string>(sip.begin() + static_cast<std::ptrdiff_t>(before), sip.end()),
              (std::vector<std::string>{"BeginClosing", "HangUp | line 1"}));
    EXPECT_EQ(http->Texts(), (std::vector<std::string>(2, "OnNewLineRecord | u32 0")));
    http->UnregisterAll();
}

// Whoever started the program may wait for a window that the user can answer: the UI tells when its
// window is up, and a headless phone, which has none, never does.
TEST_F(UiManagerSettingsTest, TellsOnceThatTheWindowIsUp) {
    StartWithView();
    EXPECT_EQ(windowsUp_, 1);
}

TEST_F(UiManagerSettingsTest, AHeadlessPhoneDialsItsArgumentAndAForwardedOneAsTyped) {
    UseSettings("[general]\nDomain=example.net\n");
    Start(true, CVsString("555 12-34"));
    ASSERT_TRUE(sip_->WaitForCalls(5));
    std::vector<std::string> calls = sip_->Texts();
    EXPECT_EQ(calls[3], "SelectLine | line 1");
    EXPECT_EQ(calls[4], "PlaceCall | line 1 | 'sip:5551234@example.net' | u32 0 | '555 12-34'");
    EXPECT_NE(written_.find("Argument: 555 12-34\r\n"), std::string::npos);

    // A later start hands its argument over while the first call still runs: it goes on the free line.
    ui_->UpdateLineState(LineId(1), -1, CallState::Connected, false);
    ui_->OnArgument(CVsString("sip:bob@example.org"));
    ASSERT_TRUE(sip_->WaitForCalls(7));
    calls = sip_->Texts();
    EXPECT_EQ(calls[5], "SelectLine | line 2");
    EXPECT_EQ(calls[6], "PlaceCall | line 2 | 'sip:bob@example.org' | u32 0 | 'sip:bob@example.org'");
}

TEST_F(UiManagerSettingsTest, ALaterStartBringsTheWindowForwardAndDialsOnlyAnArgumentItHas) {
    shown_ = false;
    StartWithView("[general]\nDomain=example.net\n");
    ASSERT_TRUE(sip_->WaitForCalls(1));
    const std::size_t before = sip_->Texts().size();
    ui_->OnLaterStart(CVsString());
    EXPECT_TRUE(shown_) << "the hidden window stayed behind";
    EXPECT_TRUE(ui_->GetLastArgument().IsEmpty());

    shown_ = false;
    ui_->OnLaterStart(CVsString("5551234"));
    EXPECT_TRUE(shown_);
    ASSERT_TRUE(sip_->WaitForCalls(before + 2));
    EXPECT_EQ(sip_->Texts()[before + 1],
              "PlaceCall | line 1 | 'sip:5551234@example.net' | u32 0 | '5551234'");
}

// The redial list: what this run dialled stays when the settings are read again, and is stored as it is
// dialled, so that a phone that is killed still offers it at its next start.
TEST_F(UiManagerSettingsTest, TheRedialListKeepsThisRunsNumbersAcrossReloadsAndStoresThemAtOnce) {
    StartWithView("[general]\nDomain=example.net\n[last_dialed]\nNumber1=111\n");
    ASSERT_TRUE(ui_->Lines().Dial("222"));
    ASSERT_TRUE(ui_->Lines().Dial("333"));
    ui_->ApplySettingsChange(0);
    ui_->Proxy().ApplySettingsChange(0);
    RunUiWork();
    EXPECT_EQ(ui_->Lines().GetLastDialed().Numbers(), (std::vector<std::string>{"333", "222", "111"}));

    ASSERT_FALSE(GetSettingsStore()->Flush());
    const CSettingsStore afterAKill;
    EXPECT_EQ(afterAKill.GetSetting("last_dialed:Number1", "").str(), "333");
    EXPECT_EQ(afterAKill.GetSetting("last_dialed:Number2", "").str(), "222");
    EXPECT_EQ(afterAKill.GetSetting("last_dialed:Number3", "").str(), "111");
}

// The status strip tells the registration of every account: accounts that agree read as one, accounts
// that differ each by name; audio that works does not take the strip, and audio that fails holds it
// until it works again.
TEST_F(UiManagerSettingsTest, TheStatusStripTellsEveryAccountsRegistration) {
    StartWithView(
        "[general]\nUsername=alice\nDomain=a.example\nUsername1=bob\nDomain1=b.example\n"
        "[ui_messages]\nRegistered=Registered\nNotRegistered=\"Not registered\"\n"
        "RegisterFailedError=\"Registration failed\"\nAudioNoProblem=\"Audio ready\"\n"
        "AudioDeviceInUse=\"The audio device is in use by another program.\"\n");
    ui_->ShowAccountState(0, 1);
    ui_->ShowRegistrationState(1);
    EXPECT_EQ(ui_->StatusStrip().GetStatusText(), "Not registered");
    ui_->ShowAccountState(0, 2);
    ui_->ShowRegistrationState(2);
    ui_->ShowAudioError(0);
    EXPECT_EQ(ui_->StatusStrip().GetStatusText(), "Registered") << "audio that starts took the strip";

    ui_->Proxy().ShowAccountState(1, 4);
    RunUiWork();
    EXPECT_EQ(ui_->StatusStrip().GetStatusText(),
              "alice@a.example: Registered · bob@b.example: Registration failed");
    EXPECT_EQ(
        ui_->StatusStrip().AccountStatusLines(),
        (std::vector<std::string>{"alice@a.example: Registered", "bob@b.example: Registration failed"}));

    ui_->ShowAudioError(1);
    ui_->ShowAccountState(1, 2);
    EXPECT_EQ(ui_->StatusStrip().GetStatusText(), "The audio device is in use by another program.");
    ui_->ShowAudioError(0);
    EXPECT_EQ(ui_->StatusStrip().GetStatusText(), "Registered");

    // An account taken out of the settings is forgotten.
    ui_->ShowAccountState(1, 4);
    ui_->ShowAccountState(1, 0);
    EXPECT_EQ(ui_->StatusStrip().GetStatusText(), "Registered");
    EXPECT_EQ(ui_->StatusStrip().AccountStatusLines(),
              (std::vector<std::string>{"alice@a.example: Registered"}));
}

using SettingsGateTest = UiManagerSettingsTest;

TEST_F(SettingsGateTest, ARequestOpensTheSheetOnceInARunAndAHiddenWindowStillStartsTheWait) {
    shown_ = false;
    StartWithView();
    ui_->ShowSettingsDialog();  // hidden: nothing opens, but the wait begins
    EXPECT_EQ(opened_, 0);
    shown_ = true;
    Elapse(4999);
    ui_->ShowSettingsDialog();
    EXPECT_EQ(opened_, 0) << "opened within the wait";
    Elapse(1);
    ui_->Dialogs().SetDialogShowing(true);
    ui_->ShowSettingsDialog();
    EXPECT_EQ(opened_, 0) << "opened over another dialog";
    ui_->Dialogs().SetDialogShowing(false);
    ui_->ShowSettingsDialog();
    EXPECT_EQ(opened_, 1);
    for (int i = 0; i < 3; ++i) {
        Elapse(5000);
        ui_->Proxy().ShowSettingsDialog();
        RunUiWork();
    }
    EXPECT_EQ(opened_, 1) << "a phone without an account asked again and again";

    // The menu's command opens it whenever the user asks.
    ui_->Dialogs().OpenSettingsDialogOnRequest();
    EXPECT_EQ(opened_, 2);

    // So do the diagnostics window's key and the provisioning dialog's "use existing account", at once,
    // though the phone's own request was answered.
    ui_->Dialogs().ShowSettingsDialogNow();
    ui_->Dialogs().ShowSettingsDialogNow();
    EXPECT_EQ(opened_, 4);
}

TEST_F(SettingsGateTest, TheSettingAndAWindowThatIsNotReadyKeepItClosed) {
    StartWithView("[settings]\nAllowSettingsDialog=0\n");
    ui_->ShowSettingsDialog();
    ui_->Dialogs().OpenSettingsDialogOnRequest();
    EXPECT_EQ(opened_, 0);
    SetSetting("settings:AllowSettingsDialog", "1", true);
    ui_->Dialogs().SetWindowReady(false);
    ui_->ShowSettingsDialog();
    EXPECT_EQ(opened_, 0);
    ui_->Dialogs().SetWindowReady(true);
    ui_->ShowSettingsDialog();
    EXPECT_EQ(opened_, 1);
}

TEST(DiagnosticsTextTest, KeepsTheNewestPartAndHonoursItsSwitches) {
    DiagnosticsText text({true, 100, 10});
    const std::size_t header = text.Text().size();
    EXPECT_GT(header, 0u);
    text.Append(std::string(100 - header, 'a'));
    EXPECT_EQ(text.Text().size(), 100u) << "trimmed at the threshold rather than past it";
    text.Append("0123456789X");
    EXPECT_EQ(text.Text(), "123456789X");

    text.SetUpdatesEnabled(false);
    EXPECT_FALSE(text.Append("lost"));
    EXPECT_EQ(text.Text(), "123456789X");

    DiagnosticsText off({false, 100, 10});
    EXPECT_FALSE(off.Append("anything"));
    EXPECT_EQ(off.Text(), "");
}

}  // namespace
}  // namespace ringwell::testing
