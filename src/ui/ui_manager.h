// The UI manager: the manager of the UI thread. Its core is windowless, and a headless phone runs it as it
// is: the lines as the SIP manager reports them, dialling, the diagnostics text, the program's argument,
// letting the SIP manager start, and closing. With a window it drives the main window through IUiView.
// The manager itself starts, closes and quits; it hands the rest to its collaborators: the lines
// (CUiLines), the status strip (CStatusStrip), the window's controls (CUiControls), the dialogs' gates
// (CDialogGates) and the provider's services (CProviderServices).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/proxies/ui_manager_proxy.h"
#include "components/thread_component.h"
#include "components/ui_manager_interface.h"
#include "core/text/vs_string.h"
#include "core/thread/timer_queue.h"
#include "ui/diagnostics_text.h"
#include "ui/dialog_gates.h"
#include "ui/provider_services.h"
#include "ui/status_strip.h"
#include "ui/ui_context.h"
#include "ui/ui_controls.h"
#include "ui/ui_lines.h"
#include "ui/ui_manager_host.h"
#include "ui/window_paint_pace.h"

namespace ringwell {

class CUiManager final : public CVsThreadComponent, public IUiManager {
  public:
    // Once closing and the SIP manager's permission are both there, the quit follows after this long.
    static constexpr std::uint32_t kQuitDelayMs = 20;
    static constexpr std::string_view kArgumentLine = "Argument: ";
    static constexpr std::uint32_t kDefaultTalkKey = CUiControls::kDefaultTalkKey;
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
    // The account's settings changed: the SIP manager reloads them and registers again.
    void ApplyAccountChange();
    // The window's hide button: hides the window, or where the settings say so quits the phone.
    void OnHideButton();
    // "settings:minimize_button_hides": minimising the window hides it instead.
    [[nodiscard]] bool MinimizeButtonHides() const { return minimizeButtonHides_; }
    // Shows the window in front of the others, as a later start does; a window in front is no longer
    // hidden by SetWindowHidden.
    void BringWindowToFront() { context_.BringWindowToFront(); }
    // How the window greys without the focus and how often it may repaint.
    [[nodiscard]] const WindowPaintSettings& GetPaintSettings() const { return paintSettings_; }
    // The window's background is the skin's alternative one while this is set.
    void ShowAlternativeBackground(bool shown);
    [[nodiscard]] bool IsAlternativeBackgroundShown() const { return alternativeBackground_; }

    // --- What the manager hands to, for the window to drive and show. ---

    [[nodiscard]] CUiLines& Lines() { return lines_; }
    [[nodiscard]] const CUiLines& Lines() const { return lines_; }
    [[nodiscard]] CStatusStrip& StatusStrip() { return statusStrip_; }
    [[nodiscard]] const CStatusStrip& StatusStrip() const { return statusStrip_; }
    [[nodiscard]] CUiControls& Controls() { return controls_; }
    [[nodiscard]] const CUiControls& Controls() const { return controls_; }
    [[nodiscard]] CDialogGates& Dialogs() { return dialogs_; }
    [[nodiscard]] const CDialogGates& Dialogs() const { return dialogs_; }
    [[nodiscard]] CProviderServices& Provider() { return provider_; }
    [[nodiscard]] const CProviderServices& Provider() const { return provider_; }

    [[nodiscard]] const UiManagerHost& GetHost() const { return context_.host; }
    [[nodiscard]] DiagnosticsText& GetDiagnostics() { return diagnostics_; }
    [[nodiscard]] const std::string& GetDiagnosticsText() const { return diagnostics_.Text(); }
    [[nodiscard]] std::uint64_t Now() const { return context_.Now(); }
    [[nodiscard]] IUiView* GetView() { return context_.view.get(); }
    [[nodiscard]] const CVsString& GetLastArgument() const { return lastArgument_; }
    [[nodiscard]] bool IsClosing() const { return context_.closing; }
    // A phone without a window, or one whose window was hidden by SetWindowHidden: no dialog opens.
    [[nodiscard]] bool IsHeadless() const { return context_.headless; }
    // The flag that SetUiOption stores.
    [[nodiscard]] bool GetUiOption() const { return uiOption_; }
    // Marked by ActivatePageView. The window has no page view, so the mark is all there is of it.
    [[nodiscard]] bool IsPageViewActive() const { return pageViewActive_; }
    // "settings:StartMinimized", as read at start: the main window comes up minimised.
    [[nodiscard]] bool StartsMinimized() const { return startMinimized_; }
    [[nodiscard]] IUiManager& Proxy() { return proxy_; }

    // --- IUiManager: each operation goes to the collaborator that keeps what it shows. Without the main
    // window, what only the window shows is not kept. ---

    void UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) override {
        lines_.UpdateLineState(line, value, state, ringing);
    }
    void SetLineText(LineId line, std::int32_t value, const CVsString& text) override {
        lines_.SetLineText(line, value, text);
    }
    void EndLineCall(LineId line) override;
    void ShowLine(LineId line, bool) override { lines_.ShowLine(line); }
    void SetLineCaller(LineId line, const CVsString& name, const CVsString& uri,
                       const CVsString& callId) override {
        lines_.SetLineCaller(line, name, uri, callId);
    }
    void SetLineCodec(LineId line, PayloadType payloadType) override {
        lines_.SetLineCodec(line, payloadType);
    }
    void ShowSettingsDialog() override { dialogs_.ShowSettingsDialog(); }
    void RefreshMainWindow() override { context_.Refresh(); }
    void ShowCustomLoginDialog() override { provider_.ShowCustomLoginDialog(); }
    void ShowProvisioningDialog() override { provider_.ShowProvisioningDialog(); }
    void AppendDiagnosticText(const CVsString& text) override;
    void PermitQuit() override;
    void ShowRegistrationState(std::uint32_t state) override;
    void ShowAccountState(std::uint32_t slot, std::uint32_t state) override {
        statusStrip_.ShowAccountState(slot, state);
    }
    void SetLineMark(LineId line, std::uint32_t state) override { lines_.SetLineMark(line, state); }
    void ShowConnectionState(std::uint32_t state) override { statusStrip_.ShowConnectionState(state); }
    void SetConferenceMode(bool on) override { lines_.SetConferenceMode(on); }
    void SetConferenceMember(LineId line, bool member) override { lines_.SetConferenceMember(line, member); }
    void SetLineStatus(LineId line, std::int32_t value, const CVsString& text1, const CVsString&) override {
        lines_.SetLineStatus(line, value, text1);
    }
    void ShowAudioError(std::uint32_t code) override;
    void ShowNatDiscovery(bool discovering, FirewallType type) override;
    void ShowServerMessages(const CVsString& reply, bool toFront) override {
        provider_.ShowServerMessages(reply, toFront);
    }
    void SetProvisioningCountries(const CVsString& reply) override { provider_.OnProvisioningReply(reply); }
    void SetProvisioningImage(std::optional<Picture> picture) override {
        provider_.OnSecurityImage(std::move(picture));
    }
    void SetProvisioningResult(const CVsString& reply, bool) override { provider_.OnWebFormReply(reply); }
    void SetButtonState(std::uint32_t index, std::uint32_t state) override;
    void RefreshCurrentLine(bool repaint) override { lines_.RefreshCurrentLine(repaint); }
    void SetUiOption(bool flag) override { uiOption_ = flag; }
    // The value of a key is its modifier state, which the keys bound to buttons do not look at.
    void PressKey(std::uint32_t key, std::uint32_t, bool toPageView) override {
        OfferKey(key, true, toPageView);
    }
    void ReleaseKey(std::uint32_t key, std::uint32_t, bool toPageView) override {
        OfferKey(key, false, toPageView);
    }
    // The USB handset: lifted, it answers the ringing call or dials what is typed, as the call key does;
    // put down, it ends the call shown, as the hang-up key does.
    void OnHandsetOffHook() override;
    void OnHandsetOnHook() override;
    void TryCustomLoginServer(std::uint32_t index) override { provider_.OnCustomLoginFailed(index); }
    void ShowBalance(const CVsString& reply) override { provider_.ShowBalance(reply); }
    void AddHistoryRecord(LineId line, std::int32_t value, const CVsString& text1,
                          const CVsString& text2) override {
        lines_.AddHistoryRecord(line, value, text1, text2);
    }
    void ReloadUiSettings() override { LoadUiSettings(); }
    void ApplySettingsChange(std::uint32_t mode) override;
    void SetWindowHidden(bool hidden) override;
    void ActivatePageView() override { pageViewActive_ = true; }
    void Repaint(std::uint32_t) override { context_.Refresh(); }
    void ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel) override {
        controls_.ShowMeters(speakerLevel, microphoneLevel);
    }

  private:
    ~CUiManager() override;

    CVsTimerQueue& Timers() { return context_.host.timers ? *context_.host.timers : VsGetTimerQueue(); }
    void ScheduleQuit();
    void Quit();
    void CancelTimers();
    void LoadUiSettings();
    void SaveUiSettings();
    // Keys from outside the window go to its skinned buttons; those meant for the page view go nowhere,
    // as the window has none.
    void OfferKey(std::uint32_t key, bool down, bool toPageView);
    [[nodiscard]] ProviderServicesHost MakeProviderServicesHost();

    UiContext context_;
    UiManagerProxy proxy_;
    DiagnosticsText diagnostics_;
    CUiLines lines_;
    CStatusStrip statusStrip_;
    CUiControls controls_;
    CDialogGates dialogs_;
    CProviderServices provider_;
    CVsString lastArgument_;
    bool quitPermitted_ = false;
    bool quitPosted_ = false;
    std::uint32_t quitTimer_ = 0;
    std::uint32_t deadlineTimer_ = 0;

    WindowPaintSettings paintSettings_;
    bool alternativeBackground_ = false;
    bool minimizeButtonHides_ = false;
    bool hideButtonExits_ = false;
    bool offHookPopsToTop_ = true;
    bool uiOption_ = false;
    bool pageViewActive_ = false;
    bool startMinimized_ = false;
};

}  // namespace ringwell
