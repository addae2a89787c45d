// The UI manager: the manager of the UI thread. This is its windowless core, which a headless phone runs
// as it is: the diagnostics text, the program's argument, letting the SIP manager start, and closing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "components/proxies/ui_manager_proxy.h"
#include "components/sip_manager_interface.h"
#include "components/thread_component.h"
#include "components/ui_manager_interface.h"
#include "core/text/vs_string.h"
#include "core/thread/timer_queue.h"
#include "ui/diagnostics_text.h"

namespace ringwell {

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
};

class CUiManager final : public CVsThreadComponent, public IUiManager {
  public:
    // Once closing and the SIP manager's permission are both there, the quit follows after this long.
    static constexpr std::uint32_t kQuitDelayMs = 20;
    static constexpr std::string_view kArgumentLine = "Argument: ";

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
    // The argument of the program's own command line or one that a later start handed over.
    void OnArgument(const CVsString& argument);

    [[nodiscard]] const std::string& GetDiagnosticsText() const { return diagnostics_.Text(); }
    [[nodiscard]] const CVsString& GetLastArgument() const { return lastArgument_; }
    [[nodiscard]] bool IsClosing() const { return closing_; }
    [[nodiscard]] bool IsHeadless() const { return host_.headless; }
    [[nodiscard]] IUiManager& Proxy() { return proxy_; }

    // --- IUiManager. Without the main window, what only the window shows is not kept. ---

    void UpdateLineState(LineId, std::int32_t, CallState, bool) override {}
    void SetLineText(LineId, std::int32_t, const CVsString&) override {}
    void EndLineCall(LineId) override {}
    void ShowLine(LineId, bool) override {}
    void SetLineCaller(LineId, const CVsString&, const CVsString&, const CVsString&) override {}
    void SetLineCodec(LineId, PayloadType) override {}
    void ShowSettingsDialog() override {}
    void RefreshMainWindow() override {}
    void ShowCustomLoginDialog() override {}
    void ShowProvisioningDialog() override {}
    void AppendDiagnosticText(const CVsString& text) override;
    void PermitQuit() override;
    void ShowRegistrationState(std::uint32_t) override {}
    void SetLineMark(LineId, std::uint32_t) override {}
    void ShowConnectionState(std::uint32_t) override {}
    void SetConferenceMode(bool) override {}
    void SetConferenceMember(LineId, bool) override {}
    void SetLineStatus(LineId, std::int32_t, const CVsString&, const CVsString&) override {}
    void ShowAudioError(std::uint32_t) override {}
    void ShowNatDiscovery(bool, FirewallType) override {}
    void ShowServerMessages(const CVsString&, bool) override {}
    void SetProvisioningCountries(const CVsString&) override {}
    void SetProvisioningImage(std::optional<Picture>) override {}
    void SetProvisioningResult(const CVsString&, bool) override {}
    void SetButtonState(std::uint32_t, std::uint32_t) override {}
    void RefreshCurrentLine(bool) override {}
    void SetUiOption(bool) override {}
    void PressKey(std::uint32_t, std::uint32_t, bool) override {}
    void ReleaseKey(std::uint32_t, std::uint32_t, bool) override {}
    void OnHandsetOffHook() override {}
    void OnHandsetOnHook() override {}
    void TryCustomLoginServer(std::uint32_t) override {}
    void ShowBalance(const CVsString&) override {}
    void AddHistoryRecord(LineId, std::int32_t, const CVsString&, const CVsString&) override {}
    void ReloadUiSettings() override {}
    void ApplySettingsChange(std::uint32_t) override {}
    void SetWindowHidden(bool hidden) override { host_.headless = hidden; }
    void ActivatePageView() override {}
    void Repaint(std::uint32_t) override {}

  private:
    ~CUiManager() override = default;

    CVsTimerQueue& Timers() { return host_.timers ? *host_.timers : VsGetTimerQueue(); }
    void ScheduleQuit();
    void Quit();
    void CancelTimers();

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
};

}  // namespace ringwell
