#include "app/tav_application.h"

#include <unistd.h>

#include <memory>

#include "app/start_switches.h"
#include "core/diagnostics/error_sink.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/critical_section.h"
#include "core/thread/work_dispatcher.h"
#include "settings/settings_accessors.h"

namespace ringwell {
namespace {

std::atomic<CTavApplication*> theApplication{nullptr};

}  // namespace

CTavApplication* GetApp() { return theApplication.load(std::memory_order_acquire); }

int RunProgram(int argc, const char* const* argv) {
    auto application = std::make_unique<CTavApplication>();
    theApplication.store(application.get(), std::memory_order_release);
    application->Init(argc, argv);
    const int code = application->Execute() ? application->Run() : -1;
    application->Shutdown();
    application.reset();
    theApplication.store(nullptr, std::memory_order_release);
    // Every thread of the phone has ended: the sink is let go, and writes out what it kept.
    VsUnloadErrorSinks();
    return code;
}

CTavApplication::CTavApplication() : settingsRoot_(kDefaultSettingsRoot) {
    store_.SetRootPath(settingsRoot_);
    SetSettingsStore(&store_);
}

CTavApplication::~CTavApplication() {
    StopManagers();
    signals_.Stop();
    if (instance_) instance_->StopListening();
    if (GetSettingsStore() == &store_) SetSettingsStore(nullptr);
}

bool CTavApplication::Initialize(bool start) {
    if (start) return modules_.Start(GetModulePath());
    modules_.Stop();
    return true;
}

void CTavApplication::ApplySwitches(std::span<const std::string> arguments) {
    const StartSwitches switches = ReadStartSwitches(arguments);
    ownedMutexName_ = switches.ownedMutexName;
    if (switches.settingsRoot) {
        settingsRoot_ = *switches.settingsRoot;
        store_.SetRootPath(settingsRoot_);
    } else if (switches.settingsRootRefused) {
        VsTrace("Ignoring -r=: a settings root is a registry path of bare names below 780 characters");
    }
    if (switches.headless) headless_ = true;
    if (switches.chooseLanguage) chooseLanguage_ = true;
    CVsSingleLock lock(GetStoreLock());
    pendingArgument_ = CVsString(switches.pendingArgument);
}

CVsString CTavApplication::TakePendingArgument() {
    CVsSingleLock lock(GetStoreLock());
    CVsString argument = pendingArgument_;
    pendingArgument_ = CVsString();
    return argument;
}

bool CTavApplication::LoadNetworkSettings() {
    StoreSettingsReader settings;
    SystemNetworkLookups lookups;
    return LoadNetworkSettings(settings, lookups);
}

bool CTavApplication::LoadNetworkSettings(const ISettingsReader& settings, INetworkLookups& lookups) {
    // Look-ups may wait for name servers; no other thread waits for the store lock meanwhile.
    NetworkSettings found = ComputeNetworkSettings(settings, lookups, GetNatFirewallAddress());
    CVsSingleLock lock(GetStoreLock());
    sipListen_ = found.sipListen;
    rtpListen_ = found.rtpListen;
    natFirewall_ = found.natFirewall;
    dnsServers_ = std::move(found.dnsServers);
    return true;
}

void CTavApplication::SetNatFirewallAddress(const CVsInetAddress& address) {
    CVsSingleLock lock(GetStoreLock());
    natFirewall_ = address;
}

CVsInetAddress CTavApplication::GetSipListenAddress() {
    CVsSingleLock lock(GetStoreLock());
    return sipListen_;
}

CVsInetAddress CTavApplication::GetRtpListenAddress() {
    CVsSingleLock lock(GetStoreLock());
    return rtpListen_;
}

CVsInetAddress CTavApplication::GetNatFirewallAddress() {
    CVsSingleLock lock(GetStoreLock());
    return natFirewall_;
}

AddressList CTavApplication::GetDnsServers() {
    CVsSingleLock lock(GetStoreLock());
    return dnsServers_;
}

void CTavApplication::QuitUiThread() {
    if (auto queue = CVsMessageQueue::FindThread(uiThreadId_)) queue->Post(kVsQuitMessage);
}

void CTavApplication::RequestClose() {
    if (ui_ && managers_.IsRunning()) {
        ui_->BeginClose();
    } else {
        // Before the managers run there is nothing to close yet; the start-up looks at this once they do.
        closeRequested_ = true;
    }
}

void CTavApplication::DeliverForwardedArgument(const CVsString& argument) {
    if (ui_ && managers_.IsRunning()) {
        ui_->OnLaterStart(argument);
        return;
    }
    // A window that is not up yet comes up in front anyway.
    if (argument.IsEmpty()) return;
    // The UI takes the pending argument once it is up; the first argument wins, as on the command line.
    CVsSingleLock lock(GetStoreLock());
    if (pendingArgument_.IsEmpty()) pendingArgument_ = argument;
}

}  // namespace ringwell
