// The UI manager: the manager of the UI thread. Its core is windowless, and a headless phone runs it as it
// is: the lines as the SIP manager reports them, dialling, the diagnostics text, the program's argument,
// letting the SIP manager start, and closing. With a window it drives the main window through IUiView.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/http_manager_interface.h"
#include "components/proxies/ui_manager_proxy.h"
#include "components/sip_manager_interface.h"
#include "components/thread_component.h"
#include "components/ui_manager_interface.h"
#include "core/text/vs_string.h"
#include "core/thread/timer_queue.h"
#include "core/time/tick.h"
#include "settings/settings_map.h"
#include "ui/diagnostics_text.h"
#include "ui/dialogs/last_dialed.h"
#include "ui/ui_line_record.h"
#include "ui/ui_view.h"
#include "ui/window_paint_pace.h"
#include "ui/window_toolkit.h"

namespace ringwell {

struct CallReport;

// What the UI manager needs of the program that runs it.
struct UiManagerHost {
    bool headless = false;
    DiagnosticsTextSettings diagnostics;
    // Ends the UI thread's loop; called once.
    std::function<void()> quit;
    // Where a headless phone's diagnostics text goes, since it has no window to show it in.
    std::function<void(std::string_view)> writeHeadlessText;
    // The argument of the program's own command line, taken once at start.
    std::function<CVsString()> takePendingArgument;
    // Closing waits this long for the SIP manager to unregister, then quits anyway.
    std::uint32_t closeDeadlineMs = 3000;
    // Null: the process's timer queue.
    CVsTimerQueue* timers = nullptr;
    // Null: the process's tick.
    const TickClock* clock = nullptr;
    // The skin layout text; empty: the built-in layout.
    std::string skinIni;
    // The window toolkit, which makes the windows of a phone that is not headless; null: there is none, as
    // without a display.
    IWindowToolkit* toolkit = nullptr;
    // Makes the main window when the phone is not headless; null: the skinned window of the toolkit.
    std::function<std::unique_ptr<IUiView>(class CUiManager&)> makeView;
    // Runs once the main window stands, or at the end of the start without one: the start's windows go.
    std::function<void()> windowMade;
    // Runs once the main window stands and can ask the user, not at all without one: whoever started the
    // program may be waiting for this.
    std::function<void()> windowUp;
    // The toolkit's loop runs the UI thread's queue; off where a test drives the toolkit itself.
    bool runToolkitLoop = true;
    // Whether the desktop has a tray for the phone's icon now; null: the toolkit's answer.
    std::function<bool()> hasTray;
};

// What the window's buttons and keys toggle; each is also a setting, so that it holds across starts.
// LettersToDigits: letters typed into the dial field become the digits of their dial pad keys.
enum class UiToggle : std::size_t { Mute, DoNotDisturb, AutoAnswer, AutoConference, LettersToDigits };
inline constexpr std::size_t kUiToggleCount = 5;

class CUiManager final : public CVsThreadComponent, public IUiManager {
  public:
    // Once closing and the SIP manager's permission are both there, the quit follows after this long.
    static constexpr std::uint32_t kQuitDelayMs = 20;
    static constexpr std::string_view kArgumentLine = "Argument: ";
    // F12, the talk key when the settings name none that the window knows.
    static constexpr std::uint32_t kDefaultTalkKey = 0x7B;
    // The state of SetButtonState that shows a button pressed; any other shows it released.
    static constexpr std::uint32_t kButtonPressed = 1;

    explicit CUiManager(UiManagerHost host);

    // Phase 1 looks up the other managers; phase 2 takes the program's argument and lets the SIP manager
    // start, which it waits for before it registers.
    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    // The timers of closing, which arrive through the notify proxy on the UI thread.
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;

    // --- The UI manager's own operations; the UI thread only. ---

    // What the close button does, and a termination signal: the SIP manager unregisters, then the phone
    // quits; without an answer it quits at the deadline.
    void BeginClose();
    // The argument of the program's own command line or one that a later start handed over: dialled.
    void OnArgument(const CVsString& argument);
    // A later start of the program: the window comes forward, and its argument, when it has one, is dialled.
    void OnLaterStart(const CVsString& argument);

    // --- What the user does in the main window; the UI thread only. ---

    // Dials the typed text on the current line, or on a free line when the current one is busy, and
    // selects that line, so that the other is held. False when the text gives no address.
    bool Dial(std::string_view typed);
    // What the user typed in the dial field: dialled as Dial does, but an address with a host ("@") only
    // while the settings allow addresses to be dialled.
    bool DialTyped(std::string_view typed);
    // Answers the ringing line shown, else the first ringing line. False when none rings.
    bool Answer();
    // Ends the current line's call; false when it has none, or when its call only rings.
    bool HangUp();
    // Makes the line current; the SIP manager holds the other.
    void ChooseLine(LineId line);
    // Blind transfer of the current call to the typed address.
    bool TransferTo(std::string_view typed);
    // Attended transfer: the current line's peer is handed to the other line's peer.
    bool TransferToOtherLine();
    void ToggleConference();
    // A ringing call: refused, or sent on to voice mail or the forward address, each where the settings
    // allow it.
    bool RefuseRinging();
    bool ForwardRinging();
    [[nodiscard]] bool IsIgnoreAllowed() const { return allowIgnore_; }
    [[nodiscard]] bool IsSendToVoiceMailAllowed() const { return allowSendToVoiceMail_; }
    // Push-to-talk: the virtual-key code of the talk key, or nothing while the microphone sends freely.
    [[nodiscard]] std::optional<std::uint32_t> GetTalkKey() const;
    // The talk key went down or up; the microphone sends only while it is held.
    void SetTalkKeyHeld(bool held);
    [[nodiscard]] bool IsTalkKeyHeld() const { return talkKeyHeld_; }
    // A key of the dial pad: "0" to "9", "*", "#", sent as DTMF while the current line is in a call.
    bool SendDtmf(char key);
    void SetToggle(UiToggle toggle, bool on);
    [[nodiscard]] bool GetToggle(UiToggle toggle) const { return toggles_[static_cast<std::size_t>(toggle)]; }
    // The level sliders' values, 1 to 200.
    void SetMicrophoneLevel(std::uint32_t level);
    void SetSpeakerLevel(std::uint32_t level);
    [[nodiscard]] std::uint32_t GetMicrophoneLevel() const { return microphoneLevel_; }
    [[nodiscard]] std::uint32_t GetSpeakerLevel() const { return speakerLevel_; }
    // The account's settings changed: the SIP manager reloads them and registers again.
    void ApplyAccountChange();
    // A provider's reply carries settings commands: they are carried out, unlocking allowed, and a menu
    // command opens the settings window. The number carried out; the caller tells the managers.
    std::size_t RunProviderCommands(const SettingsMap& commands);
    // The settings gate: the proxy sheet opens when it may.
    void OpenSettingsDialogOnRequest();
    // The settings gate without its wait, for a user who asks for the dialog from another window: a
    // request just before, the phone's own or the provisioning dialog's, does not hold this one back.
    void ShowSettingsDialogNow();
    // After a successful login: asks once in a run, when the settings offer it, whether the phone should
    // start minimised, and minimises the window for yes.
    void OfferStartMinimized();
    // The window's hide button: hides the window, or where the settings say so quits the phone.
    void OnHideButton();
    // "settings:minimize_button_hides": minimising the window hides it instead.
    [[nodiscard]] bool MinimizeButtonHides() const { return minimizeButtonHides_; }
    void SetDialogShowing(bool showing) { dialogShowing_ = showing; }
    [[nodiscard]] bool IsDialogShowing() const { return dialogShowing_; }
    void SetWindowReady(bool ready) { windowReady_ = ready; }
    // Shows the window in front of the others, as a later start does; a window in front is no longer
    // hidden by SetWindowHidden.
    void BringWindowToFront();

    // --- What the window shows. ---

    [[nodiscard]] const CUiLineRecord* FindLine(LineId line) const;
    [[nodiscard]] CUiLineRecord* FindOrCreateLineRecord(LineId line, bool findOnly, bool select);
    [[nodiscard]] LineId GetCurrentLine() const { return currentLine_; }
    [[nodiscard]] std::uint32_t GetLineCount() const { return lineCount_; }
    // The text of the line's state as the window shows it.
    [[nodiscard]] std::string LineStateText(const CUiLineRecord& record) const;
    // The current call's running time, "m:ss", or its length once it ended; empty without a call.
    [[nodiscard]] std::string CallTimeText(const CUiLineRecord& record) const;
    // Clear when the caller id text is cut at its first "@".
    [[nodiscard]] bool DisplaysAfterAt() const { return displayAfterAt_; }
    [[nodiscard]] const std::string& GetStatusText() const { return statusText_; }
    [[nodiscard]] bool IsRegistered() const { return registered_; }
    // Each account that the SIP manager reported, in slot order: its name, ": " and its registration.
    [[nodiscard]] std::vector<std::string> AccountStatusLines() const;
    // The provider's last balance reply, shown beside the registration state; empty before one came.
    [[nodiscard]] const std::string& GetBalanceText() const { return balanceText_; }
    [[nodiscard]] bool IsConferenceMode() const { return conferenceMode_; }
    // How the window greys without the focus and how often it may repaint.
    [[nodiscard]] const WindowPaintSettings& GetPaintSettings() const { return paintSettings_; }
    // The window's background is the skin's alternative one while this is set.
    void ShowAlternativeBackground(bool shown);
    [[nodiscard]] bool IsAlternativeBackgroundShown() const { return alternativeBackground_; }
    [[nodiscard]] std::uint32_t GetSpeakerMeter() const { return speakerMeter_; }
    [[nodiscard]] std::uint32_t GetMicrophoneMeter() const { return microphoneMeter_; }
    [[nodiscard]] LastDialedList& GetLastDialed() { return lastDialed_; }
    [[nodiscard]] const UiManagerHost& GetHost() const { return host_; }
    [[nodiscard]] DiagnosticsText& GetDiagnostics() { return diagnostics_; }
    [[nodiscard]] std::uint64_t Now() const { return (host_.clock ? *host_.clock : SystemTickClock()).Now(); }
    [[nodiscard]] IUiView* GetView() { return view_.get(); }
    // A link from the provider, opened when it is a web page; one that needs a session id goes through
    // the HTTP manager, which puts the id in.
    void OpenProviderLink(std::string_view link, bool fromReply);
    // The line that rings now: the one of the ringing lines whose turn it is in the display.
    [[nodiscard]] LineId FlashedIncomingLine() const;

    [[nodiscard]] const std::string& GetDiagnosticsText() const { return diagnostics_.Text(); }
    [[nodiscard]] const CVsString& GetLastArgument() const { return lastArgument_; }
    [[nodiscard]] bool IsClosing() const { return closing_; }
    // A phone without a window, or one whose window was hidden by SetWindowHidden: no dialog opens.
    [[nodiscard]] bool IsHeadless() const { return headless_; }
    // The flag that SetUiOption stores.
    [[nodiscard]] bool GetUiOption() const { return uiOption_; }
    // Marked by ActivatePageView. The window has no page view, so the mark is all there is of it.
    [[nodiscard]] bool IsPageViewActive() const { return pageViewActive_; }
    // "settings:StartMinimized", as read at start: the main window comes up minimised.
    [[nodiscard]] bool StartsMinimized() const { return startMinimized_; }
    [[nodiscard]] IUiManager& Proxy() { return proxy_; }

    // --- IUiManager. Without the main window, what only the window shows is not kept. ---

    void UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) override;
    void SetLineText(LineId line, std::int32_t value, const CVsString& text) override;
    void EndLineCall(LineId line) override;
    void ShowLine(LineId line, bool flag) override;
    void SetLineCaller(LineId line, const CVsString& name, const CVsString& uri,
                       const CVsString& callId) override;
    void SetLineCodec(LineId line, PayloadType payloadType) override;
    void ShowSettingsDialog() override;
    void RefreshMainWindow() override { Refresh(); }
    void ShowCustomLoginDialog() override;
    void ShowProvisioningDialog() override;
    void AppendDiagnosticText(const CVsString& text) override;
    void PermitQuit() override;
    void ShowRegistrationState(std::uint32_t state) override;
    void ShowAccountState(std::uint32_t slot, std::uint32_t state) override;
    void SetLineMark(LineId line, std::uint32_t state) override;
    void ShowConnectionState(std::uint32_t state) override;
    void SetConferenceMode(bool on) override;
    void SetConferenceMember(LineId line, bool member) override;
    void SetLineStatus(LineId line, std::int32_t value, const CVsString& text1,
                       const CVsString& text2) override;
    void ShowAudioError(std::uint32_t code) override;
    void ShowNatDiscovery(bool discovering, FirewallType type) override;
    void ShowServerMessages(const CVsString& reply, bool toFront) override;
    void SetProvisioningCountries(const CVsString& reply) override;
    void SetProvisioningImage(std::optional<Picture> picture) override;
    void SetProvisioningResult(const CVsString& reply, bool awaited) override;
    void SetButtonState(std::uint32_t index, std::uint32_t state) override;
    void RefreshCurrentLine(bool repaint) override;
    void SetUiOption(bool flag) override { uiOption_ = flag; }
    // The value of a key is its modifier state, which the keys bound to buttons do not look at.
    void PressKey(std::uint32_t key, std::uint32_t value, bool toPageView) override;
    void ReleaseKey(std::uint32_t key, std::uint32_t value, bool toPageView) override;
    // The USB handset: lifted, it answers the ringing call or dials what is typed, as the call key does;
    // put down, it ends the call shown, as the hang-up key does.
    void OnHandsetOffHook() override;
    void OnHandsetOnHook() override;
    void TryCustomLoginServer(std::uint32_t server) override;
    void ShowBalance(const CVsString& reply) override;
    void AddHistoryRecord(LineId line, std::int32_t value, const CVsString& text1,
                          const CVsString& text2) override;
    void ReloadUiSettings() override { LoadUiSettings(); }
    void ApplySettingsChange(std::uint32_t mode) override;
    void SetWindowHidden(bool hidden) override;
    void ActivatePageView() override { pageViewActive_ = true; }
    void Repaint(std::uint32_t) override { Refresh(); }
    void ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel) override;

  private:
    ~CUiManager() override;

    CVsTimerQueue& Timers() { return host_.timers ? *host_.timers : VsGetTimerQueue(); }
    void ScheduleQuit();
    void Quit();
    void CancelTimers();
    void LoadUiSettings();
    void SaveUiSettings();
    void OpenSettingsMenu(const CVsString& request);
    void Refresh();
    void SetStatus(std::string text);
    // Keys from outside the window go to its skinned buttons; those meant for the page view go nowhere,
    // as the window has none.
    void OfferKey(std::uint32_t key, bool down, bool toPageView);
    [[nodiscard]] CUiLineRecord* Line(LineId line) { return FindOrCreateLineRecord(line, true, false); }
    // A line with a call on it, in any state but the ending ones.
    [[nodiscard]] static bool HasCall(const CUiLineRecord* record);
    [[nodiscard]] LineId FreeLine() const;
    [[nodiscard]] LineId RingingLine() const;
    [[nodiscard]] std::string AccountDomain() const;
    // Writes a call's record into the call history; a failure is traced, and the call goes on.
    void RecordCall(const CallReport& report);
    // The registration texts: one account's state, the strip's line, and the strip showing it.
    [[nodiscard]] std::optional<std::uint32_t> RegistrationMessage(std::uint32_t state) const;
    [[nodiscard]] static std::string AccountLabel(std::uint32_t slot);
    [[nodiscard]] std::string RegistrationText() const;
    void ShowRegistration();
    // The settings gate's conditions and its wait; true when the sheet opened.
    bool PassSettingsGate();
    // A toolkit that runs, for the windows beside the main one.
    [[nodiscard]] bool ToolkitRunning() const {
        return host_.toolkit != nullptr && host_.toolkit->IsRunning();
    }
    void CreateMessageWindow();
    void CreateProvisioningController();
    // Asked after registering and after each call, when the provider has a balance service.
    void RequestBalance();

    UiManagerHost host_;
    UiManagerProxy proxy_;
    DiagnosticsText diagnostics_;
    ComponentPtr<ISipManager> sip_;
    CVsString lastArgument_;
    bool stopping_ = false;
    bool closing_ = false;
    bool quitPermitted_ = false;
    bool quitPosted_ = false;
    std::uint32_t quitTimer_ = 0;
    std::uint32_t deadlineTimer_ = 0;

    std::map<LineId, std::unique_ptr<CUiLineRecord>> lines_;
    LineId currentLine_{1};
    LineId selectedAtSip_;
    std::uint32_t lineCount_ = 2;
    std::string statusText_;
    std::string balanceText_;
    bool registered_ = false;
    // The last overall registration state, and each account's by its slot.
    std::optional<std::uint32_t> overallState_;
    std::map<std::uint32_t, std::uint32_t> accountStates_;
    bool conferenceMode_ = false;
    WindowPaintSettings paintSettings_;
    bool alternativeBackground_ = false;
    std::optional<std::uint32_t> lastAudioError_;
    std::uint32_t speakerMeter_ = 0;
    std::uint32_t microphoneMeter_ = 0;
    std::uint32_t microphoneLevel_ = 100;
    std::uint32_t speakerLevel_ = 100;
    std::uint32_t flashIntervalMs_ = 1000;
    std::array<bool, kUiToggleCount> toggles_{};
    bool displayAfterAt_ = true;
    bool allowIgnore_ = true;
    bool allowSendToVoiceMail_ = true;
    bool allowDialUri_ = true;
    bool minimizeButtonHides_ = false;
    bool hideButtonExits_ = false;
    bool offHookPopsToTop_ = true;
    bool headless_ = false;
    bool uiOption_ = false;
    bool pageViewActive_ = false;
    bool pushToTalk_ = false;
    bool talkKeyHeld_ = false;
    std::uint32_t talkKey_ = kDefaultTalkKey;
    LastDialedList lastDialed_;
    std::unique_ptr<IUiView> view_;
    ComponentPtr<IHttpManager> http_;
    // The provider's message window, made hidden with the main window, and the account dialogs.
    std::unique_ptr<IMessageList> messageWindow_;
    std::unique_ptr<IProviderDialogs> provisioning_;
    std::uint32_t natType_ = 0;
    bool dialogShowing_ = false;
    bool windowReady_ = false;
    bool startMinimized_ = false;
    std::uint64_t settingsGateTick_ = 0;
    // A phone without an account asks for one once in a run, not at every request of the SIP manager.
    bool settingsRequestAnswered_ = false;
    // The start-minimised question: its remember box, and when it was shown (0: not in this run).
    bool runMinimizedRemember_ = false;
    std::uint64_t runMinimizedShownTick_ = 0;
};

}  // namespace ringwell
