#include "ui/ui_manager.h"

#include <algorithm>
#include <utility>

#include "components/manager_names.h"
#include "components/settings_reload.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/work_dispatcher.h"
#include "settings/settings_accessors.h"
#include "ui/skin/level_slider.h"

namespace ringwell {

CUiManager::CUiManager(UiManagerHost host)
    : context_(std::move(host)),
      proxy_(static_cast<IUiManager&>(*this)),
      diagnostics_(context_.host.diagnostics),
      lines_(context_),
      statusStrip_(context_),
      controls_(context_),
      dialogs_(context_),
      provider_(context_, dialogs_, MakeProviderServicesHost()) {
    AddProxy<IUiManager>(proxy_, *this, kUiManagerName);
    // A headless phone shows its diagnostics text as it grows, beginning with its header.
    if (context_.host.headless && context_.host.writeHeadlessText)
        context_.host.writeHeadlessText(diagnostics_.Text());
}

CUiManager::~CUiManager() = default;

ProviderServicesHost CUiManager::MakeProviderServicesHost() {
    ProviderServicesHost host;
    host.applySettingsChange = [this](std::uint32_t mode) { ApplySettingsChange(mode); };
    host.applyAccountChange = [this] { ApplyAccountChange(); };
    host.close = [this] { BeginClose(); };
    host.later = [this](std::function<void()> work) {
        // The manager stays alive until the work ran, and with it the collaborator that asked.
        CVsWorkDispatcher::PostWork(VsWorkTarget::ForQueue(CVsMessageQueue::ForCurrentThread()),
                                    VsWork([self = ComponentPtr<CUiManager>(this), work = std::move(work)] {
                                        (void)self;
                                        work();
                                    }));
    };
    return host;
}

std::int32_t CUiManager::OnStart(std::uint32_t phase) {
    if (phase == 1) {
        VsTrace("UI thread starting...");
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        if (auto* sip = dispatcher.FindNamedTargetAs<ISipManager>(kSipManagerName))
            context_.sip = ComponentPtr<ISipManager>(sip);
        if (auto* http = dispatcher.FindNamedTargetAs<IHttpManager>(kHttpManagerName))
            context_.http = ComponentPtr<IHttpManager>(http);
    } else if (phase == 2) {
        lines_.LoadLastDialed();
        LoadUiSettings();
        const UiManagerHost& host = context_.host;
        if (!host.headless) {
            startMinimized_ = GetSettingBool("settings:StartMinimized", false);
            if (host.makeView)
                context_.view = host.makeView(*this);
            else if (host.toolkit)
                context_.view = host.toolkit->MakeMainWindow(*this);
            dialogs_.SetWindowReady(context_.view != nullptr);
            provider_.MakeWindows();
        }
        if (host.windowMade) host.windowMade();
        if (context_.view && host.windowUp) host.windowUp();
        // Until this the SIP manager only listens; nothing registers before the UI is up.
        if (context_.sip) {
            context_.sip->AllowStartup();
            // The window's sliders report their levels as they are made; without them, this does.
            if (!context_.view) controls_.SendLevels();
        }
        if (host.takePendingArgument) {
            if (CVsString argument = host.takePendingArgument(); !argument.IsEmpty()) OnArgument(argument);
        }
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CUiManager::OnStop(std::uint32_t phase) {
    if (!context_.stopping) {
        context_.stopping = true;
        CancelTimers();
        SaveUiSettings();
        context_.sip.reset();
        provider_.Reset();
        context_.http.reset();
        // The window goes on this thread, before the toolkit does.
        context_.view.reset();
        lines_.Clear();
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

// --- Closing ---

void CUiManager::BeginClose() {
    if (context_.closing || context_.stopping) return;
    context_.closing = true;
    if (!context_.sip) {
        // Nobody is registered, so nobody needs to unregister.
        quitPermitted_ = true;
        ScheduleQuit();
        return;
    }
    context_.sip->BeginClosing();
    deadlineTimer_ = Timers().Add(&GetNotifyProxy(), context_.host.closeDeadlineMs, false);
    if (quitPermitted_) ScheduleQuit();
}

void CUiManager::PermitQuit() {
    quitPermitted_ = true;
    if (context_.closing) ScheduleQuit();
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
    if (context_.host.quit) context_.host.quit();
}

void CUiManager::CancelTimers() {
    for (std::uint32_t* timer : {&quitTimer_, &deadlineTimer_}) {
        if (*timer != 0) Timers().Remove(*timer);
        *timer = 0;
    }
}

// --- The argument and the diagnostics ---

void CUiManager::OnArgument(const CVsString& argument) {
    if (argument.IsEmpty()) return;
    lastArgument_ = argument;
    CVsString line(kArgumentLine);
    line += argument;
    line += "\r\n";
    AppendDiagnosticText(line);
    if (!lines_.Dial(argument.view())) VsTrace("The argument gives no address to call");
}

void CUiManager::OnLaterStart(const CVsString& argument) {
    if (context_.stopping) return;
    if (context_.view) {
        VsTrace("A later start brings the window forward");
        BringWindowToFront();
    } else {
        VsTrace("A later start finds no window to bring forward");
    }
    OnArgument(argument);
}

void CUiManager::AppendDiagnosticText(const CVsString& text) {
    if (context_.stopping) return;
    if (!diagnostics_.Append(text.view())) return;
    if (context_.host.headless && context_.host.writeHeadlessText)
        context_.host.writeHeadlessText(text.view());
    if (context_.view) context_.view->ShowDiagnosticsText();
}

// --- Settings ---

void CUiManager::LoadUiSettings() {
    lines_.LoadSettings();
    controls_.LoadSettings();
    paintSettings_.inactiveGreyness = GetSettingInt("settings:InactiveGreyness", 0);
    paintSettings_.activeIntervalMs =
        GetSettingInt("settings:DoNotRepaintActiveMoreFrequentlyThanInMilliseconds", 100);
    paintSettings_.greyIntervalMs =
        GetSettingInt("settings:DoNotRepaintGreyMoreFrequentlyThanInMilliseconds", 1500);
    minimizeButtonHides_ = GetSettingBool("settings:minimize_button_hides", false);
    hideButtonExits_ = GetSettingBool("settings:hide_button_exits", false);
    offHookPopsToTop_ = GetSettingBool("settings:USBOffHookPopToTop", true);
}

void CUiManager::SaveUiSettings() {
    controls_.SaveLevels();
    lines_.SaveLastDialed();
}

void CUiManager::ApplySettingsChange(std::uint32_t mode) {
    if (mode == 0) {
        LoadUiSettings();
        ReloadManagersSettings();
        context_.Refresh();
    } else if (mode == 1) {
        ApplyAccountChange();
    } else if (mode == 2) {
        ReloadManagersSettings();
        context_.Refresh();
    } else if (mode == 3) {
        context_.Refresh();
    }
}

void CUiManager::ApplyAccountChange() {
    // The SIP manager reads the accounts again and registers with what changed; the sheet also holds the
    // tunnel's use, and the other managers read what they keep of the settings again too.
    if (context_.sip) context_.sip->OnCustomLoginDone();
    ReloadManagersSettings();
    context_.Refresh();
}

// --- What goes to more than one collaborator ---

void CUiManager::EndLineCall(LineId line) {
    // A call that was talked on may have cost something.
    if (lines_.EndLineCall(line)) provider_.RequestBalance();
}

void CUiManager::ShowRegistrationState(std::uint32_t state) {
    if (statusStrip_.ShowRegistrationState(state)) provider_.RequestBalance();
}

void CUiManager::ShowAudioError(std::uint32_t code) {
    if (const std::optional<std::string> text = statusStrip_.ShowAudioError(code))
        AppendDiagnosticText(CVsString(*text + "\r\n\r\n"));
}

void CUiManager::ShowNatDiscovery(bool discovering, FirewallType type) {
    if (context_.stopping || context_.closing) return;
    if (!discovering) provider_.OnFirewallType(type);
    statusStrip_.ShowNatDiscovery(discovering, type);
}

// --- The window ---

void CUiManager::ShowAlternativeBackground(bool shown) {
    if (alternativeBackground_ == shown) return;
    alternativeBackground_ = shown;
    context_.Refresh();
}

void CUiManager::SetButtonState(std::uint32_t index, std::uint32_t state) {
    const bool slider = index == CSkinSlider::kMicrophoneId || index == CSkinSlider::kSpeakerId;
    if (!context_.view || (index >= kSkinButtonCount && !slider)) return;
    context_.view->SetButtonPressed(index, state == kButtonPressed);
}

void CUiManager::OfferKey(std::uint32_t key, bool down, bool toPageView) {
    if (toPageView || context_.closing || !context_.view) return;
    context_.view->OfferKey(key, down);
}

void CUiManager::OnHandsetOffHook() {
    if (context_.stopping || context_.closing) return;
    if (offHookPopsToTop_ && context_.view) BringWindowToFront();
    if (context_.view)
        context_.view->PressCallKey();
    else
        lines_.Answer();
}

void CUiManager::OnHandsetOnHook() {
    if (context_.stopping || context_.closing) return;
    lines_.HangUp();
}

void CUiManager::SetWindowHidden(bool hidden) {
    // A phone that runs without a window stays headless: it has no window to show.
    if (!context_.view) return;
    context_.headless = hidden;
    context_.view->SetHidden(hidden);
}

void CUiManager::OnHideButton() {
    if (hideButtonExits_)
        BeginClose();
    else if (context_.view)
        context_.view->SetHidden(true);
}

}  // namespace ringwell
