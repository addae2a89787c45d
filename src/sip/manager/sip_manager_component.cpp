#include "sip/manager/sip_manager_component.h"

#include <string>
#include <utility>

#include "components/manager_names.h"
#include "components/queued_call.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/message_queue.h"
#include "core/thread/thread_loop.h"
#include "core/thread/work_dispatcher.h"
#include "core/time/tick.h"
#include "net/connection_sink_proxy.h"
#include "net/datagram_backlog.h"
#include "net/lookup_workers.h"
#include "net/name_resolution.h"
#include "settings/settings_accessors.h"
#include "settings/settings_store.h"
#include "sip/manager/call_control.h"
#include "sip/manager/sip_registrar.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kThreadStartedPhase = 1;
constexpr std::uint32_t kAfterStartPhase = 2;
constexpr std::uint32_t kThreadStoppingPhase = 5;
// The datagrams that may wait for the SIP thread: some tens of milliseconds of its work, far more than any
// burst a proxy sends, and about what a socket's receive buffer holds.
constexpr DatagramBacklog::Limits kSipBacklog{.datagrams = 1024, .bytes = 1024 * 1024};

}  // namespace

// The connection server's socket as the SIP logic writes to it; its reports reach the manager through a
// sink proxy that queues them to the SIP thread.
class CSipManagerComponent::ServerWire final : public ISipWire {
  public:
    ServerWire(CVsConnectionServer& server, std::shared_ptr<IVsConnectionSink> sink)
        : server_(server), sink_(std::move(sink)) {}
    std::uint32_t NewConnectionId() override { return server_.NewConnectionId(); }
    void ListenPackets(std::uint32_t id, const CVsInetAddress& local) override {
        server_.ListenPackets(id, local, sink_);
    }
    void Close(std::uint32_t id, std::uint32_t lingerMs) override { server_.Close(id, lingerMs); }
    void WriteTo(std::uint32_t id, const CVsInetAddress& destination,
                 std::vector<std::uint8_t> data) override {
        server_.WriteTo(id, destination, std::move(data));
    }
    // The sink holds the manager; once it is let go, a socket opened later has no one to report to.
    void DropSink() { sink_.reset(); }

  private:
    CVsConnectionServer& server_;
    std::shared_ptr<IVsConnectionSink> sink_;
};

// Starts look-ups on worker threads of the SIP manager's own; each answer comes back to the SIP thread as a
// queued call, and the SIP thread never waits for one.
class CSipManagerComponent::WorkerLookups final : public ISipNameLookups {
  public:
    WorkerLookups(CSipManagerComponent& owner, VsWorkTarget here, AddressList nameServers)
        : owner_(owner), here_(std::move(here)), nameServers_(std::move(nameServers)) {}

    bool Start(const SipNameQuestion& question) override {
        CVsLookupWorkers::Job job;
        if (question.service.empty()) {
            job = [host = question.host, servers = nameServers_] {
                AddressList found;
                VsResolveHostVia(host, servers, found, 0, true);
                return found;
            };
        } else {
            job = [question, servers = nameServers_] {
                AddressList found;
                VsResolveSrv(question.service, question.host, servers, found, 0, kDnsWaitPerTryMs);
                return found;
            };
        }
        // The answer keeps the manager alive until it has run; a stop drops the answers still to come.
        auto answer = [keep = ComponentPtr<IVsUnknown>(static_cast<ISipManager*>(&owner_)), target = &owner_,
                       here = here_, key = question.key](const AddressList& found) {
            CVsWorkDispatcher::PostWork(
                here, MakeQueuedCallOn(keep, target, &CSipManagerComponent::OnNameAnswer, key, found));
        };
        return workers_.Submit(question.key, std::move(job), std::move(answer), question.own);
    }
    void Stop() { workers_.Stop(); }

  private:
    CSipManagerComponent& owner_;
    VsWorkTarget here_;
    AddressList nameServers_;
    CVsLookupWorkers workers_;
};

// Stands in for the socket when the phone runs without a connection server: nothing goes out.
class NoWire final : public ISipWire {
  public:
    std::uint32_t NewConnectionId() override { return ++id_; }
    void ListenPackets(std::uint32_t, const CVsInetAddress&) override {}
    void Close(std::uint32_t, std::uint32_t) override {}
    void WriteTo(std::uint32_t, const CVsInetAddress&, std::vector<std::uint8_t>) override {}

  private:
    std::uint32_t id_ = 0;
};

CSipManagerComponent::CSipManagerComponent(SipManagerServices services) : services_(std::move(services)) {
    AddProxy<ISipManager>(proxy_, *this, kSipManagerName);
}

CSipManagerComponent::~CSipManagerComponent() {
    if (timerId_ != 0 && timers_) timers_->Remove(timerId_);
}

std::int32_t CSipManagerComponent::OnStart(std::uint32_t phase) {
    if (phase == kThreadStartedPhase) {
        VsTrace("SIP protocol thread starting...");
        peers_.Bind();
    } else if (phase == kAfterStartPhase && !sip_) {
        CSettingsStore* store = GetSettingsStore();
        if (store != nullptr && services_.connectionServer != nullptr) {
            VsWorkTarget here;
            if (const auto& queue = CVsMessageQueue::ForCurrentThread()) here = VsWorkTarget::ForQueue(queue);
            auto sink =
                ConnectionSinkProxy::Create(ComponentPtr<IVsUnknown>(static_cast<ISipManager*>(this)), *this,
                                            here, DatagramBacklog::Create("SIP thread", kSipBacklog));
            wire_ = std::make_unique<ServerWire>(*services_.connectionServer, std::move(sink));
            lookups_ = std::make_unique<WorkerLookups>(
                *this, here, services_.nameServers ? services_.nameServers() : AddressList{});
            resolver_ = std::make_unique<BackgroundResolver>(*lookups_, [] { return VsGetTickCount64(); });
            auto local =
                services_.localAddress ? services_.localAddress : [] { return CVsInetAddress(0, 5060); };
            auto nat = services_.natAddress ? services_.natAddress : [] { return CVsInetAddress(); };
            sip_ = std::make_unique<CSipProtocolManager>(SipManagerDeps{
                .wire = *wire_,
                .peers = peers_,
                .resolver = *resolver_,
                .store = *store,
                .clock = [] { return VsGetTickCount64(); },
                .localAddress = std::move(local),
                .natAddress = std::move(nat),
                .rtpAddress = services_.rtpAddress,
            });
            sip_->Start();
            watcher_ = MakeComponent<CSipWorkerThread>(ComponentPtr<ISipManager>(&proxy_),
                                                       services_.reloadNetworkSettings);
            if (!watcher_->StartWatching()) watcher_ = nullptr;
            // The tick is served by the SIP thread's own loop, which settles after each batch of messages
            // what they made due: the start-up step that waits on events, and the line passes.
            timers_ = VsGetThreadTimers();
            timerId_ = timers_->Add(&GetNotifyProxy(), kTimerIntervalMs, true);
            if (CVsThreadLoop* loop = CVsThreadLoop::ForCurrentThread())
                settleId_ = loop->AddSettle([this] { Settle(); });
        }
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CSipManagerComponent::OnStop(std::uint32_t phase) {
    if (phase == kThreadStoppingPhase && !stopping_) {
        stopping_ = true;
        if (timerId_ != 0) timers_->Remove(std::exchange(timerId_, 0));
        if (incomingTimerId_ != 0) timers_->Remove(std::exchange(incomingTimerId_, 0));
        if (CVsThreadLoop* loop = CVsThreadLoop::ForCurrentThread(); loop && settleId_ != 0)
            loop->RemoveSettle(std::exchange(settleId_, 0));
        if (watcher_) watcher_->StopWatching();
        watcher_ = nullptr;
        if (lookups_) lookups_->Stop();
        if (sip_) sip_->Stop();
        // The sink proxy holds the manager, which holds the wire: letting it go breaks that cycle.
        if (wire_) wire_->DropSink();
        peers_.Release();
    }
    return CVsThreadComponent::OnStop(phase);
}

std::int32_t CSipManagerComponent::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason != kTimerFired || id == 0 || !sip_ || stopping_) return 0;
    if (id == timerId_) {
        sip_->OnTimer();
    } else if (id == incomingTimerId_) {
        // A ringing line's moment has come; the settling after this message runs the passes.
        incomingTimerId_ = 0;
        sip_->MakeLinePassDue();
    }
    return 0;
}

void CSipManagerComponent::Settle() {
    if (!sip_ || stopping_) return;
    sip_->RunWhatIsDue();
    // An auto-answer or a ring time-out is kept to its moment rather than to the next tick.
    const std::uint64_t now = VsGetTickCount64();
    const auto due = sip_->Calls().NextIncomingDue(now);
    if (incomingTimerId_ != 0 && (!due || *due != incomingDueAt_))
        timers_->Remove(std::exchange(incomingTimerId_, 0));
    if (due && incomingTimerId_ == 0) {
        incomingDueAt_ = *due;
        incomingTimerId_ = timers_->Add(&GetNotifyProxy(), *due - now, false);
    }
}

// ---- the socket ----

void CSipManagerComponent::OnListening(std::uint32_t connectionId) {
    if (sip_) sip_->OnListening(connectionId);
}

void CSipManagerComponent::OnPacket(std::uint32_t connectionId, CVsInetAddress source,
                                    std::vector<std::uint8_t> data) {
    if (sip_) sip_->OnPacket(connectionId, source, data);
}

void CSipManagerComponent::OnClosed(std::uint32_t connectionId) {
    if (sip_) sip_->OnClosed(connectionId);
}

void CSipManagerComponent::OnNameAnswer(const std::string& key, const AddressList& addresses) {
    if (!sip_ || !resolver_ || stopping_) return;
    resolver_->OnAnswer(key, addresses);
    sip_->OnNamesAnswered();
}

// ---- the interface ----

void CSipManagerComponent::PlaceCall(LineId line, const CVsString& dialString, std::uint32_t account,
                                     const CVsString& displayText) {
    if (sip_) sip_->Calls().PlaceCall(line, dialString.view(), account, displayText.view());
}
void CSipManagerComponent::SelectLine(LineId line) {
    if (sip_) sip_->Calls().SelectLine(line);
}
void CSipManagerComponent::HangUp(LineId line) {
    if (sip_) sip_->Calls().HangUp(line);
}
void CSipManagerComponent::TransferCall(LineId line, const CVsString& target) {
    if (sip_) sip_->Calls().TransferCall(line, target.view());
}
void CSipManagerComponent::TransferToLine(LineId line, LineId other) {
    if (sip_) sip_->Calls().TransferToLine(line, other);
}
void CSipManagerComponent::SetMute(bool muted) { peers_.AudioSetMute(muted); }
void CSipManagerComponent::SetTalkKey(bool pressed) { peers_.AudioSetTalkKey(pressed); }
void CSipManagerComponent::SetIdleLineState(LineId line, bool idleFlag) {
    if (sip_) sip_->Calls().SetIdleLineState(line, idleFlag);
}
void CSipManagerComponent::SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly) {
    if (sip_) sip_->Calls().SendDtmf(line, digit, playLocally, localOnly);
}
void CSipManagerComponent::SetSpeakerVolume(std::uint32_t percent) { peers_.AudioSetSpeakerVolume(percent); }
void CSipManagerComponent::SetMicrophoneVolume(std::uint32_t percent) {
    peers_.AudioSetMicrophoneVolume(percent);
}
void CSipManagerComponent::SetSilenceDetectionLevel(std::uint32_t level) {
    peers_.AudioSetSilenceDetectionLevel(level);
}
void CSipManagerComponent::ReportAudioError(std::uint32_t code) { peers_.UiAudioError(code); }
void CSipManagerComponent::BeginClosing() {
    if (!sip_) return;
    sip_->Calls().HangUpAll();
    sip_->Transport().SetClosing(true);
    sip_->Registrar().BeginClosing();
}
void CSipManagerComponent::OnLocalAddressChanged() {
    if (sip_) sip_->OnLocalAddressChanged();
}
void CSipManagerComponent::AllowStartup() {
    if (sip_) sip_->Registrar().AllowStartup();
}
void CSipManagerComponent::SetCodecEnabled(PayloadType codec, bool enabled) {
    if (sip_) sip_->SetCodecEnabled(ToCode(codec), enabled);
}
void CSipManagerComponent::DiscoverExternalSipPort(FirewallType type) {
    if (sip_) sip_->SetFirewallType(ToCode(type));
}
void CSipManagerComponent::EvaluateConference(bool join) {
    if (sip_) sip_->Calls().EvaluateConference(join);
}
void CSipManagerComponent::SetForwardToVoiceMailDelay(std::uint32_t milliseconds) {
    if (sip_) sip_->Calls().SetForwardToVoiceMailDelay(milliseconds);
}
void CSipManagerComponent::SetDoNotDisturb(bool on) {
    if (sip_) sip_->MutableSettings().doNotDisturb = on;
}
void CSipManagerComponent::SetAutoAnswer(bool on) {
    if (!sip_) return;
    sip_->MutableSettings().autoAnswer = on;
    sip_->Calls().UpdateLineStates();
}
void CSipManagerComponent::SetAutoConference(bool on) {
    if (!sip_) return;
    sip_->MutableSettings().autoConference = on;
    sip_->Calls().UpdateLineStates();
}
void CSipManagerComponent::RejectLine(LineId line) {
    if (sip_) sip_->Calls().RejectLine(line);
}
void CSipManagerComponent::SendLineToVoiceMail(LineId line) {
    if (sip_) sip_->Calls().SendLineToVoiceMail(line);
}
void CSipManagerComponent::ClearLineText(LineId line) {
    if (IUiManager* ui = peers_.Ui()) ui->SetLineStatus(line, 0, CVsString(), CVsString());
}
void CSipManagerComponent::OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t externalPort) {
    if (sip_) sip_->Calls().OnLineAlerting(line, localPort, externalPort);
}
void CSipManagerComponent::OnAudioTuningWizardDone() {
    if (CSettingsStore* store = GetSettingsStore()) {
        store->SetSettingInt("audio_tuning_wizard:ShownAudioTuningWizardOnce", 1, true);
    }
    if (sip_) sip_->Registrar().SetLinesConfigured();
}
void CSipManagerComponent::OnCustomLoginDone() {
    if (!sip_) return;
    // The login, or any account change the user interface made, may have brought an account or changed
    // one: the slots whose settings changed register anew, the others keep their bindings.
    if (!stopping_) {
        sip_->Registrar().ReloadAccounts();
        // The tunnel's host and use are among the settings that such a change may bring.
        peers_.TunnelSettingsChanged();
    }
    sip_->Registrar().OnCustomLoginDone();
}
void CSipManagerComponent::ReloadSettings() {
    if (!sip_ || stopping_) return;
    sip_->ReloadSipSettings();
    // Only the slots whose settings changed register anew; the others keep their bindings.
    sip_->Registrar().ReloadAccounts();
}
void CSipManagerComponent::ReloadNetworkSettings() {
    if (sip_) sip_->ReloadNetworkSettings();
}
void CSipManagerComponent::ShowConnectionState(std::uint32_t state) {
    if (IUiManager* ui = peers_.Ui(); ui && !stopping_) ui->ShowConnectionState(state);
}
void CSipManagerComponent::SetTunnelServerAddress(Ipv4Address address, bool force) {
    if (!sip_ || stopping_) return;
    CVsInetAddress server = sip_->TunnelServer();
    const std::uint16_t port = server.GetPort();
    server = CVsInetAddress(address.value, port);
    if (port != 0 && !force) {
        sip_->SetTunnelServer(server);
        return;
    }
    server.SetPort(0);
    sip_->SetTunnelServer(server);
    if (sip_->IsTunnelled()) {
        peers_.TunnelReestablish();
        sip_->Registrar().ReloadAccounts();
    }
}
void CSipManagerComponent::SetTunnelServerPort(std::uint16_t port) {
    if (!sip_ || stopping_) return;
    CVsInetAddress server = sip_->TunnelServer();
    server.SetPort(port);
    sip_->SetTunnelServer(server);
    if (port != 0) {
        peers_.UiDiagnostic(
            CVsString("Burrow: " + std::string(server.ToNumericString().view()) + "\r\n\r\n"));
    } else {
        peers_.TunnelReestablish();
    }
}
void CSipManagerComponent::OnTunnelData(Ipv4Address address, std::uint16_t port, CVsBuffer message) {
    if (!sip_ || stopping_) return;
    const auto bytes = message.data();
    sip_->OnTunnelData(CVsInetAddress(address.value, port),
                       std::string_view(reinterpret_cast<const char*>(bytes), message.size()));
}
void CSipManagerComponent::SetKeepAliveInterval(std::uint32_t bindingLifetimeMilliseconds) {
    if (sip_ && !stopping_) sip_->SetKeepAliveInterval(bindingLifetimeMilliseconds);
}
// Calls are not enciphered by this phone, so the service's identity and messages only inform: the
// identity is traced, and a message's status text (such as the tunnel's own refusal) is shown in the
// diagnostics.
void CSipManagerComponent::OnVeilcryptIdentity(const CVsString& identity) {
    if (!sip_ || stopping_ || identity.IsEmpty()) return;
    VsTrace("Veilcrypt identity: " + identity.str());
}
void CSipManagerComponent::OnVeilcryptMessage(const CVsString& text, const Guid&, std::uint32_t value,
                                              const CVsString& secondText, const CVsString&) {
    if (!sip_ || stopping_) return;
    VsTrace("Veilcrypt message " + std::to_string(value) + ": " + text.str());
    if (!secondText.IsEmpty()) peers_.UiDiagnostic(CVsString(secondText.str() + "\r\n\r\n"));
}
void CSipManagerComponent::OnLineAnnouncementDone(LineId line) {
    if (sip_) sip_->Calls().OnLineAnnouncementDone(line);
}
void CSipManagerComponent::RedetectNetwork() {
    // The watcher has read the network settings again on its own thread, names and all.
    if (!sip_ || stopping_) return;
    sip_->RedetectNetwork();
}

}  // namespace ringwell
