#include "ui/ui_manager.h"

#include <utility>

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

CUiManager::CUiManager(UiManagerHost host)
    : host_(std::move(host)), proxy_(static_cast<IUiManager&>(*this)), diagnostics_(host_.diagnostics) {
    AddProxy<IUiManager>(proxy_, *this, kUiManagerName);
    // A headless phone shows its diagnostics text as it grows, beginning with its header.
    if (host_.headless && host_.writeHeadlessText) host_.writeHeadlessText(diagnostics_.Text());
}

std::int32_t CUiManager::OnStart(std::uint32_t phase) {
    if (phase == 1) {
        VsTrace("UI thread starting...");
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        if (auto* sip = dispatcher.FindNamedTargetAs<ISipManager>(kSipManagerName))
            sip_ = ComponentPtr<ISipManager>(sip);
    } else if (phase == 2) {
        if (host_.takePendingArgument) {
            if (CVsString argument = host_.takePendingArgument(); !argument.IsEmpty()) OnArgument(argument);
        }
        // Until this the SIP manager only listens; nothing registers before the UI is up.
        if (sip_) sip_->AllowStartup();
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CUiManager::OnStop(std::uint32_t phase) {
    if (!stopping_) {
        stopping_ = true;
        CancelTimers();
        sip_.reset();
    }
    return CVsThreadComponent::OnStop(phase);
}

std::int32_t CUiManager::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason != kTimerFired || id == 0) return 0;
    if (id == quitTimer_ || id == deadlineTimer_) {
        if (id == deadlineTimer_ && !quitPermitted_) VsTrace("Closing without the SIP manager's answer");
        Quit();
    }
    return 0;
}

void CUiManager::BeginClose() {
    if (closing_ || stopping_) return;
    closing_ = true;
    if (!sip_) {
        // Nobody is registered, so nobody needs to unregister.
        quitPermitted_ = true;
        ScheduleQuit();
        return;
    }
    sip_->BeginClosing();
    deadlineTimer_ = Timers().Add(&GetNotifyProxy(), host_.closeDeadlineMs, false);
    if (quitPermitted_) ScheduleQuit();
}

void CUiManager::PermitQuit() {
    quitPermitted_ = true;
    if (closing_) ScheduleQuit();
}

void CUiManager::OnArgument(const CVsString& argument) {
    if (argument.IsEmpty()) return;
    lastArgument_ = argument;
    CVsString line(kArgumentLine);
    line += argument;
    line += "\r\n";
    AppendDiagnosticText(line);
}

void CUiManager::AppendDiagnosticText(const CVsString& text) {
    if (stopping_) return;
    if (!diagnostics_.Append(text.view())) return;
    if (host_.headless && host_.writeHeadlessText) host_.writeHeadlessText(text.view());
}

void CUiManager::ScheduleQuit() {
    if (quitTimer_ != 0 || quitPosted_) return;
    quitTimer_ = Timers().Add(&GetNotifyProxy(), kQuitDelayMs, false);
    if (quitTimer_ == 0) Quit();
}

void CUiManager::Quit() {
    if (quitPosted_) return;
    quitPosted_ = true;
    CancelTimers();
    if (host_.quit) host_.quit();
}

void CUiManager::CancelTimers() {
    for (std::uint32_t* timer : {&quitTimer_, &deadlineTimer_}) {
        if (*timer != 0) Timers().Remove(*timer);
        *timer = 0;
    }
}

}  // namespace ringwell
