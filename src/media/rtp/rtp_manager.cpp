#include "media/rtp/rtp_manager.h"

#include <algorithm>

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/message_queue.h"
#include "core/thread/thread_loop.h"
#include "core/thread/work_dispatcher.h"
#include "media/rtp/media_engagement.h"
#include "media/rtp/rtp_packet.h"
#include "nat/stun/derived_port.h"
#include "settings/codec_settings.h"
#include "settings/settings_accessors.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kThreadStartedPhase = 1;
constexpr std::uint32_t kAfterStartPhase = 2;
constexpr std::uint32_t kThreadStoppingPhase = 5;
constexpr std::string_view kCallFailedKey = "ui_messages:CallFailed";

template <class I>
void LookUp(I*& use, ComponentPtr<I>& held, std::string_view name) {
    if (use) return;
    held = ComponentPtr<I>(VsGetWorkDispatcher().FindNamedTargetAs<I>(name));
    use = held.get();
}

CVsBuffer ToBuffer(std::span<const std::uint8_t> bytes) {
    auto buffer = CVsBuffer::CopyOf(std::as_bytes(bytes));
    return buffer ? std::move(*buffer) : CVsBuffer();
}

std::span<const std::uint8_t> AsBytes(const CVsBuffer& buffer) {
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()};
}

std::uint32_t DtmfSamplesPerFrameFromStore(PayloadType codec) {
    CSettingsStore* store = GetSettingsStore();
    if (!store) return 0;
    const std::uint32_t index = GetCodecIndexByMagic(*store, ToCode(codec));
    return index == kNoCodecIndex ? 0 : GetCodecDtmfSamplesPerFrame(*store, index);
}

bool SendsMedia(const std::optional<CallState>& state) {
    return state == CallState::Connected || state == CallState::SessionProgress;
}

}  // namespace

CTavRTPManager::CTavRTPManager(RtpManagerServices services)
    : services_(std::move(services)),
      settingsReader_(services_.settings ? *services_.settings : storeSettings_),
      clock_(services_.clock ? *services_.clock : SystemTickClock()),
      timers_(services_.timers),
      ownStunNetwork_(services_.stunNetwork ? nullptr : std::make_unique<SystemStunNetwork>()),
      stunNetwork_(services_.stunNetwork ? *services_.stunNetwork : *ownStunNetwork_),
      transport_(services_.transport) {
    audio_.use = services_.audio;
    codec_.use = services_.codec;
    sip_.use = services_.sip;
    ui_.use = services_.ui;
    tunnel_.use = services_.tunnel;
    RtpStreamEnvironment& environment = services_.streamEnvironment;
    if (!environment.dtmfSamplesPerFrame) environment.dtmfSamplesPerFrame = DtmfSamplesPerFrameFromStore;
    if (!environment.cnameAddress && services_.localAddress)
        environment.cnameAddress = [local = services_.localAddress] { return local().GetAddress(); };
    AddProxy<IRtpManager>(proxy_, *this, kRtpManagerName);
}

CTavRTPManager::~CTavRTPManager() {
    if (ownTransport_) ownTransport_->Detach();
    if (timerId_ != 0 && timers_) timers_->Remove(timerId_);
}

// --- Thread phases and the timer ---

std::int32_t CTavRTPManager::OnStart(std::uint32_t phase) {
    if (phase == kThreadStartedPhase) {
        VsTrace("CTavRTPManager::Init protocol thread starting...");
        if (const auto& queue = CVsMessageQueue::ForCurrentThread()) thread_ = VsWorkTarget::ForQueue(queue);
        LookUp(audio_.use, audio_.held, kAudioManagerName);
        LookUp(codec_.use, codec_.held, kCodecManagerName);
        LookUp(sip_.use, sip_.held, kSipManagerName);
        LookUp(tunnel_.use, tunnel_.held, kTunnelManagerName);
        LookUp(ui_.use, ui_.held, kUiManagerName);
        if (!transport_ && services_.connectionServer) {
            ownTransport_ = std::make_unique<ConnectionServerRtpTransport>(
                *services_.connectionServer, [this](std::function<void(IRtpTransportEvents&)> event) {
                    PostToSelf([event = std::move(event)](CTavRTPManager& self) { event(self); });
                });
            transport_ = ownTransport_.get();
        }
    } else if (phase == kAfterStartPhase) {
        LoadSettings();
        started_ = true;
        UpdateTimer();
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CTavRTPManager::OnStop(std::uint32_t phase) {
    if (phase == kThreadStoppingPhase && !stopping_) {
        stopping_ = true;
        if (timerId_ != 0) timers_->Remove(std::exchange(timerId_, 0));
        while (!sessions_.empty()) ReleaseLine(sessions_.front()->line);
        if (ownTransport_) ownTransport_->Detach();
        audio_ = {};
        codec_ = {};
        sip_ = {};
        ui_ = {};
        tunnel_ = {};
    }
    return CVsThreadComponent::OnStop(phase);
}

void CTavRTPManager::UpdateTimer() {
    // The timer's pass only visits the sessions, so it runs only while there are some: an idle phone
    // doesn't wake for it.
    if (started_ && !stopping_ && !sessions_.empty() && timerId_ == 0) {
        // Served by the RTP thread's own loop, the tick wakes that thread alone.
        if (!timers_) timers_ = VsGetThreadTimers();
        timerId_ = timers_->Add(services_.timerTarget ? services_.timerTarget : &GetNotifyProxy(),
                                kTimerIntervalMs, true);
    } else if (sessions_.empty() && timerId_ != 0) {
        timers_->Remove(std::exchange(timerId_, 0));
    }
}

std::int32_t CTavRTPManager::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason == kTimerFired && id != 0 && id == timerId_) OnTimer();
    return 0;
}

void CTavRTPManager::PostToSelf(std::function<void(CTavRTPManager&)> work) {
    if (!thread_.IsSet()) {
        work(*this);
        return;
    }
    CVsWorkDispatcher::PostWork(thread_, VsWork([self = ComponentPtr<CTavRTPManager>(this),
                                                 work = std::move(work)] { work(*self); }));
}

void CTavRTPManager::LoadSettings() {
    settings_ = ReadRtpManagerSettings(settingsReader_);
    stunSettings_ = ReadStunSettings(settingsReader_);
}

CVsString CTavRTPManager::ReadText(std::string_view key) const {
    if (key.empty()) return {};
    return settingsReader_.GetSetting(key, "");
}

void CTavRTPManager::OnTimer() {
    if (stopping_) return;
    const std::uint64_t now = Now();
    // Nothing below adds or removes a session, so the list stays as it is through the pass.
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        CRtpSession& session = *sessions_[i];
        if (session.restartDue != 0 && session.restartDue <= now) {
            session.restartDue = 0;
            CloseSockets(session, true);
            OpenSockets(session);
        }
        session.stream->Tick(now);
        PollStun(session, now);
    }
}

void CTavRTPManager::PollStun(CRtpSession& session, std::uint64_t now) {
    StunPollSend(
        session.stun, now, session.rtpSocket,
        [this](std::uint32_t socket, const CVsInetAddress& destination, std::vector<std::uint8_t> datagram) {
            if (transport_) transport_->Send(socket, destination, std::move(datagram));
        },
        stunSettings_.integrityKey.view());
    if (InTunnelMode() || (!session.stun.failed && session.stun.discoveredPort == 0)) return;
    if (session.stun.discoveredPort != 0) session.publicPort = session.stun.discoveredPort;
    session.stun.Reset();
    ReportMediaPort(session);
}

// --- Sessions ---

CRtpSession* CTavRTPManager::Find(LineId line) {
    for (auto& s : sessions_)
        if (s->line == line) return s.get();
    return nullptr;
}

const CRtpSession* CTavRTPManager::FindSession(LineId line) const {
    for (const auto& s : sessions_)
        if (s->line == line) return s.get();
    return nullptr;
}

CRtpSession* CTavRTPManager::FindBySocket(std::uint32_t socket) {
    if (socket == 0) return nullptr;
    for (auto& s : sessions_)
        if (s->rtpSocket == socket || s->rtcpSocket == socket) return s.get();
    return nullptr;
}

CRtpSession& CTavRTPManager::FindOrCreate(LineId line) {
    if (CRtpSession* found = Find(line)) return *found;
    auto session = std::make_unique<CRtpSession>();
    session->line = line;
    RtpStreamSettings streamSettings = ReadRtpStreamSettings(settingsReader_);
    if (keepAliveFloor_ != 0)
        streamSettings.keepAliveIntervalMs = std::max(keepAliveFloor_, streamSettings.keepAliveIntervalMs);
    session->stream = std::make_unique<CRtpStream>(static_cast<IRtpStreamSink*>(this), line, streamSettings,
                                                   services_.streamEnvironment);
    sessions_.push_back(std::move(session));
    UpdateTimer();
    return *sessions_.back();
}

bool CTavRTPManager::DiscoversPortWithStun() const {
    const auto mode = ToCode(mediaPathMode_);
    return mode >= ToCode(FirewallType::SingleMappedPortSymmetricNat) &&
           mode <= ToCode(FirewallType::PortRestrictedSingleMappedPortSymmetricFirewall);
}

void CTavRTPManager::StartSession(LineId line) {
    if (stopping_) return;
    CRtpSession& session = FindOrCreate(line);
    if (session.restartDue == 0) session.failedBinds = 0;
    OpenSockets(session);
}

void CTavRTPManager::OpenSockets(CRtpSession& session) {
    if (session.rtpSocket != 0 || session.rtcpSocket != 0) {
        if (session.rtpOpen && session.rtcpOpen && !InTunnelMode() && !session.stun.active)
            ReportMediaPort(session);
        return;
    }
    if (InTunnelMode()) {
        if (!session.tunnelPortRequested) {
            session.tunnelPortRequested = true;
            if (tunnel_) tunnel_->OpenRtpChannel(session.line);
        }
        return;
    }
    if (!transport_) return;

    CVsInetAddress local = services_.localAddress ? services_.localAddress() : CVsInetAddress();
    if (derivePort_) local.SetPort(DerivePortFromAddress(local.GetAddress(), kDerivedPortBase));
    if (session.localPort == 0) {
        session.localPort = local.GetPort() != 0 ? local.GetPort() : kDefaultRtpPort;
    } else if (!session.socketsReady) {
        // The pair that was tried could not be had: the next one up.
        session.localPort = static_cast<std::uint16_t>(session.localPort + 2);
    }
    CVsInetAddress rtp = local;
    CVsInetAddress rtcp = local;
    rtp.SetPort(session.localPort);
    rtcp.SetPort(static_cast<std::uint16_t>(session.localPort + 1));
    session.rtpOpen = false;
    session.rtcpOpen = false;
    session.rtpSocket = transport_->Open(rtp);
    session.rtcpSocket = transport_->Open(rtcp);
}

void CTavRTPManager::CloseSockets(CRtpSession& session, bool keepPorts) {
    if (transport_) {
        if (session.rtpSocket != 0) transport_->Close(session.rtpSocket, 0);
        if (session.rtcpSocket != 0) transport_->Close(session.rtcpSocket, 0);
    }
    session.rtpSocket = 0;
    session.rtcpSocket = 0;
    session.rtpOpen = false;
    session.rtcpOpen = false;
    session.stun.Reset();
    if (keepPorts) return;
    session.localPort = 0;
    session.publicPort = 0;
    session.socketsReady = false;
    session.restartDue = 0;
    session.failedBinds = 0;
}

void CTavRTPManager::StopSession(LineId line) {
    CRtpSession* session = Find(line);
    if (!session) return;
    if (InTunnelMode()) {
        session->tunnelPortRequested = false;
        if (session->tunnelPort != 0 && tunnel_) tunnel_->CloseChannel(session->tunnelPort);
    }
    session->tunnelPort = 0;
    CloseSockets(*session, false);
    session->stream->Reset();
}

void CTavRTPManager::ReleaseLine(LineId line) {
    StopSession(line);
    std::erase_if(sessions_, [line](const auto& s) { return s->line == line; });
    UpdateTimer();
}

void CTavRTPManager::ReportMediaPort(CRtpSession& session) {
    if (!sip_) return;
    const std::uint16_t external = session.publicPort != 0 ? session.publicPort : session.localPort;
    sip_->OnLineAlerting(session.line, session.localPort, external);
}

void CTavRTPManager::OnCallState(LineId line, CallState state) {
    if (stopping_) return;
    CRtpSession& session = FindOrCreate(line);
    if (session.callState == state) return;
    session.callState = state;
    const bool ready = InTunnelMode() ? session.tunnelPort != 0 : session.socketsReady;
    if (!ready) {
        session.callStateHeld = true;
        return;
    }
    ApplyCallState(session);
}

void CTavRTPManager::ApplyCallState(CRtpSession& session) {
    session.callStateHeld = false;
    if (!session.callState) return;
    if (SendsMedia(session.callState)) {
        session.stream->Start(Now());
    } else if (ToCode(*session.callState) <= ToCode(CallState::HangingUp)) {
        session.stream->Reset();
    }
}

// --- Socket events ---

void CTavRTPManager::OnSocketOpened(std::uint32_t socket) {
    if (stopping_) return;
    CRtpSession* session = FindBySocket(socket);
    if (!session) {
        if (transport_) transport_->Close(socket, kUnknownSocketLingerMs);
        return;
    }
    if (socket == session->rtpSocket) session->rtpOpen = true;
    if (socket == session->rtcpSocket) session->rtcpOpen = true;
    if (session->rtpOpen && session->rtcpOpen) OnSocketsReady(*session);
}

void CTavRTPManager::OnSocketsReady(CRtpSession& session) {
    session.socketsReady = true;
    session.failedBinds = 0;
    if (session.callStateHeld) ApplyCallState(session);
    session.stun.Reset();
    if (InTunnelMode()) return;
    if (DiscoversPortWithStun())
        StunStartDiscovery(session.stun, stunSettings_, stunSettings_.ServerNames(), stunNetwork_);
    if (!session.stun.active) ReportMediaPort(session);
}

void CTavRTPManager::OnSocketClosed(std::uint32_t socket) {
    if (stopping_) return;
    CRtpSession* session = FindBySocket(socket);
    if (!session) return;  // a socket that a stop or restart already let go
    const bool neverOpened = socket == session->rtpSocket ? !session->rtpOpen : !session->rtcpOpen;
    if (socket == session->rtpSocket) {
        session->rtpSocket = 0;
        session->rtpOpen = false;
    } else {
        session->rtcpSocket = 0;
        session->rtcpOpen = false;
    }
    session->stun.Reset();
    if (neverOpened) {
        OnBindFailed(*session);
        return;
    }
    // A socket lost in a call: the same pair again.
    if (session->callState &&
        (IsLineState3Or6(*session->callState) || IsLineStateInRange(*session->callState)) &&
        session->restartDue == 0)
        session->restartDue = Now() + kRestartPauseMs;
}

void CTavRTPManager::OnBindFailed(CRtpSession& session) {
    if (session.restartDue != 0) return;  // the pair's other socket already failed
    if (!session.callState) return;
    const CallState state = *session.callState;
    const bool setUp = IsLineState3Or6(state);
    if (!setUp && !IsLineStateInRange(state)) return;
    if (++session.failedBinds >= kMaxFailedBinds) {
        FailCall(session);
        return;
    }
    // While a call is set up another line may hold the pair, so the next one is tried; later the pair
    // the far end was given is tried again.
    if (!setUp && !session.socketsReady && session.localPort >= 2)
        session.localPort = static_cast<std::uint16_t>(session.localPort - 2);
    session.restartDue = Now() + kRestartPauseMs;
}

void CTavRTPManager::FailCall(CRtpSession& session) {
    VsTrace("CTavRTPManager: no media port could be bound for line " + std::to_string(session.line.value()));
    const LineId line = session.line;
    CloseSockets(session, false);
    session.stream->Reset();
    if (ui_) ui_->SetLineText(line, kCallFailedLineCode, ReadText(kCallFailedKey));
    if (sip_) sip_->HangUp(line);
}

void CTavRTPManager::OnDatagram(std::uint32_t socket, const CVsInetAddress& source,
                                std::vector<std::uint8_t> data) {
    if (stopping_ || InTunnelMode()) return;
    CRtpSession* session = FindBySocket(socket);
    if (!session) {
        if (transport_) transport_->Close(socket, kUnknownSocketLingerMs);
        return;
    }
    if (socket == session->rtpSocket) {
        ReceiveRtp(*session, source, data);
    } else {
        ReceiveRtcp(*session, source);
    }
}

void CTavRTPManager::ReceiveRtp(CRtpSession& session, const CVsInetAddress& source,
                                std::span<const std::uint8_t> data) {
    if (StunCheckBindingResponse(session.stun, source, data, stunSettings_.integrityKey.view())) return;
    if (session.signalledRtp.IsEmpty()) return;
    const bool fromSignalledHost = source.GetAddress() == session.signalledRtp.GetAddress();
    if (!fromSignalledHost) {
        // Before the far end has shown itself, media from another host (a NAT's outside address) is
        // still played; it never moves where we send. Afterwards it is a stranger's.
        if (!session.remoteConfirmed) session.stream->Receive(data, Now());
        return;
    }
    if (ParseRtp(data)) {
        session.remoteConfirmed = true;
        if (settings_.obeyReverseUdpMapping && source.GetPort() != 0 &&
            source.GetPort() != session.remoteRtp.GetPort()) {
            session.remoteRtp.SetPort(source.GetPort());
            if (audio_) audio_->OnLineMediaChanged(session.line);
        }
    }
    session.stream->Receive(data, Now());
}

void CTavRTPManager::ReceiveRtcp(CRtpSession& session, const CVsInetAddress& source) {
    // Received reports are not read; their source port is where ours go.
    if (!settings_.obeyReverseUdpMapping || session.signalledRtp.IsEmpty()) return;
    if (source.GetAddress() != session.signalledRtp.GetAddress() || source.GetPort() == 0) return;
    if (source.GetPort() != session.remoteRtcp.GetPort()) session.remoteRtcp.SetPort(source.GetPort());
}

// --- Media ---

void CTavRTPManager::SendDtmf(LineId line, std::uint32_t eventCode) {
    if (stopping_) return;
    if (CRtpSession* session = Find(line))
        session->stream->SendTelephoneEvent(static_cast<std::uint8_t>(eventCode), Now());
}

void CTavRTPManager::SendVoice(LineId line, std::uint32_t timestamp, PayloadType payloadType,
                               CVsBuffer payload, bool marker) {
    if (stopping_ || payloadType == PayloadType::None) return;
    CRtpSession* session = Find(line);
    if (!session || !SendsMedia(session->callState)) return;
    session->stream->SendVoice(payloadType, timestamp, AsBytes(payload), marker, Now());
}

void CTavRTPManager::SetPayloadTypes(LineId line, std::uint32_t sendPayloadType,
                                     PayloadType internalPayloadType, std::uint32_t receivePayloadType) {
    if (stopping_) return;
    FindOrCreate(line).stream->SetPayloadTypes(sendPayloadType, internalPayloadType, receivePayloadType);
}

void CTavRTPManager::SetCurrentCodec(LineId line, PayloadType payloadType) {
    if (stopping_) return;
    FindOrCreate(line).stream->SetCurrentCodec(payloadType);
}

void CTavRTPManager::SetRemoteAddress(LineId line, Ipv4Endpoint remote) {
    if (stopping_) return;
    CRtpSession& session = FindOrCreate(line);
    const CVsInetAddress address(remote.address.value, remote.port);
    if (!address.Equals(session.signalledRtp)) session.remoteConfirmed = false;
    session.signalledRtp = address;
    session.remoteRtp = address;
    if (!remote.IsEmpty())
        session.remoteRtcp =
            CVsInetAddress(remote.address.value, static_cast<std::uint16_t>(remote.port + 1));
}

void CTavRTPManager::DeliverPayload(LineId line, PayloadType codec, std::uint32_t timestamp,
                                    std::span<const std::uint8_t> payload) {
    CRtpSession* session = Find(line);
    if (!session || !session->callState || !codec_) return;
    const CallState state = *session->callState;
    if (!IsLineState16(state) && !IsLineStateIn8To13Or15(state)) return;
    codec_->DecodePacket(line, codec, timestamp, ToBuffer(payload));
}

void CTavRTPManager::SendRtp(LineId line, std::vector<std::uint8_t> datagram) {
    CRtpSession* session = Find(line);
    if (!session || !SendsMedia(session->callState) || session->remoteRtp.IsEmpty()) return;
    if (!InTunnelMode()) {
        if (session->rtpSocket != 0 && transport_)
            transport_->Send(session->rtpSocket, session->remoteRtp, std::move(datagram));
    } else if (session->tunnelPort != 0 && tunnel_) {
        tunnel_->SendChannelData(session->tunnelPort, Ipv4Address{session->remoteRtp.GetAddress()},
                                 session->remoteRtp.GetPort(), ToBuffer(datagram));
    }
}

void CTavRTPManager::SendRtcp(LineId line, std::vector<std::uint8_t> datagram) {
    CRtpSession* session = Find(line);
    if (!session || !session->callState || !IsLineStateIn15To18(*session->callState)) return;
    if (!settings_.sendRtcp || session->remoteRtcp.IsEmpty()) return;
    if (!InTunnelMode()) {
        if (session->rtcpSocket != 0 && transport_)
            transport_->Send(session->rtcpSocket, session->remoteRtcp, std::move(datagram));
    } else if (session->tunnelPort != 0 && tunnel_) {
        tunnel_->SendChannelData(static_cast<std::uint16_t>(session->tunnelPort + 1),
                                 Ipv4Address{session->remoteRtcp.GetAddress()}, session->remoteRtcp.GetPort(),
                                 ToBuffer(datagram));
    }
}

// --- Encryption engagement ---

void CTavRTPManager::SetKeyText(LineId line, const CVsString& text) {
    if (stopping_ || !audio_) return;
    EncryptionStateChanged(line, static_cast<std::uint32_t>(text.IsEmpty() ? EngagementState::NeitherEngaged
                                                                           : EngagementState::BothEngaged));
}

void CTavRTPManager::EncryptionStateChanged(LineId line, std::uint32_t state) {
    if (!audio_) return;
    const CRtpSession* session = Find(line);
    const bool encrypted = session && session->stream->IsEncrypted();
    const std::uint32_t shown = ShownEngagement(state, encrypted);
    audio_->SetLineEngagement(line, shown);
    audio_->OnLineMediaChanged(line);
    const EngagementMessage message = EngagementMessageOf(shown);
    if (ui_) ui_->SetLineText(line, message.uiCode, ReadText(message.textKey));
}

// --- Settings, the media path and the tunnel ---

void CTavRTPManager::ReloadSettings() {
    if (!stopping_) LoadSettings();
}

void CTavRTPManager::SetNatType(FirewallType mode) {
    if (stopping_ || mode == mediaPathMode_) return;
    if (mode == FirewallType::BurrowWithRtp) {
        for (auto& s : sessions_) {
            const std::uint16_t local = s->localPort;
            const std::uint16_t external = s->publicPort;
            StopSession(s->line);
            s->localPort = local;
            s->publicPort = external;
        }
    }
    mediaPathMode_ = mode;
}

void CTavRTPManager::SetDerivePortFlag(bool derive) { derivePort_ = derive; }

void CTavRTPManager::OnTunnelPort(LineId line, std::uint16_t port) {
    if (stopping_ || !InTunnelMode()) return;
    CRtpSession* session = Find(line);
    if (!session || !session->tunnelPortRequested) {
        if (port != 0 && tunnel_) tunnel_->CloseChannel(port);
        return;
    }
    if (port == 0) {
        if (tunnel_) tunnel_->OpenRtpChannel(line);
        return;
    }
    if (session->tunnelPort != 0 && session->tunnelPort != port && tunnel_)
        tunnel_->CloseChannel(session->tunnelPort);
    session->tunnelPort = port;
    session->stun.Reset();
    if (session->callStateHeld) ApplyCallState(*session);
    if (sip_) sip_->OnLineAlerting(line, port, port);
}

void CTavRTPManager::OnTunnelDatagram(std::uint16_t channel, LineId line, Ipv4Address address,
                                      std::uint16_t port, CVsBuffer datagram) {
    if (stopping_ || !InTunnelMode()) return;
    CRtpSession* session = Find(line);
    if (!session) return;
    // Odd channels carry RTCP: the far end's reports show, as on a socket of our own, where ours go.
    if (channel % 2 != 0)
        ReceiveRtcp(*session, CVsInetAddress(address.value, port));
    else
        session->stream->Receive(AsBytes(datagram), Now());
}

void CTavRTPManager::SetKeepAliveFloor(std::uint32_t bindingLifetimeMilliseconds) {
    if (stopping_) return;
    const std::uint32_t configured = ReadRtpStreamSettings(settingsReader_).keepAliveIntervalMs;
    keepAliveFloor_ = bindingLifetimeMilliseconds / 3;
    for (auto& s : sessions_) s->stream->SetKeepAliveInterval(std::max(keepAliveFloor_, configured));
}

}  // namespace ringwell
