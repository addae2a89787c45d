#include "sip/manager/sip_protocol_manager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/system/vs_random.h"
#include "nat/stun/stun_settings.h"
#include "platform/free_memory.h"
#include "settings/settings_reader.h"
#include "settings/settings_store.h"
#include "sip/manager/call_control.h"
#include "sip/manager/incoming_match.h"
#include "sip/manager/sip_registrar.h"
#include "sip/manager/sip_registration.h"
#include "sip/manager/text_scan.h"
#include "sip/message/sip_account.h"
#include "sip/message/sip_addressing.h"

namespace ringwell {
namespace {

// The settings that the STUN code reads, taken from the manager's own store.
class StoreReader final : public ISettingsReader {
  public:
    explicit StoreReader(const CSettingsStore& store) : store_(store) {}
    CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override {
        return store_.GetSetting(key, defaultValue);
    }
    std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override {
        return static_cast<std::int32_t>(store_.GetSettingInt(key, static_cast<std::uint32_t>(defaultValue)));
    }

  private:
    const CSettingsStore& store_;
};

// The types whose NAT maps ports by address, so that the phone's ports can be derived from it.
bool DerivesPortsByDefault(std::uint32_t type) { return type == 1 || type == 2 || type == 3 || type == 8; }

const CSipAccount& DefaultAccount() {
    static const CSipAccount account;
    return account;
}

}  // namespace

CSipProtocolManager::CSipProtocolManager(SipManagerDeps deps)
    : wire_(deps.wire),
      peers_(deps.peers),
      resolver_(deps.resolver),
      store_(deps.store),
      clock_(std::move(deps.clock)),
      localAddress_(std::move(deps.localAddress)),
      natSource_(std::move(deps.natAddress)),
      rtpSource_(deps.rtpAddress ? std::move(deps.rtpAddress) : localAddress_),
      transport_(deps.wire, deps.peers, clock_),
      releaseFreeMemory_(deps.releaseFreeMemory ? std::move(deps.releaseFreeMemory)
                                                : std::function<void()>(platform::ReleaseFreeMemory)),
      calls_(std::make_unique<CallControl>(*this)),
      registrar_(std::make_unique<SipRegistrar>(*this)) {
    stunNetwork_ = deps.stunNetwork;
    if (stunNetwork_ == nullptr) {
        ownStunNetwork_ = std::make_unique<SystemStunNetwork>();
        stunNetwork_ = ownStunNetwork_.get();
    }
}

CVsInetAddress CSipProtocolManager::SipAddress() const {
    CVsInetAddress address = localAddress_();
    if (derivePorts_) address.SetPort(DerivePortFromAddress(address.GetAddress(), 0));
    return address;
}

CSipProtocolManager::~CSipProtocolManager() { Stop(); }

void CSipProtocolManager::Start() {
    if (started_) return;
    started_ = true;
    stopping_ = false;
    LoadSettings();
    keepAliveMs_ = settings_.keepAliveMs;
    codecs_ = LoadCodecTable(store_);
    natAddress_ = natSource_();
    LoadLineCount();
    transport_.Listen(SipAddress());
}

void CSipProtocolManager::Stop() {
    if (stopping_) return;
    stopping_ = true;
    transport_.SetStopping(true);
    dialogs_.clear();
    answers_.Clear();
    calls_->Clear();
    registrar_->Clear();
    // A probe's look-up still running answers nobody.
    discovery_.Reset();
}

void CSipProtocolManager::LoadLineCount() {
    lineCounts_ = LoadLineCounts(store_);
    registrar_->SetLinesConfigured();
    peers_.UiConfigurationChanged();
    registrar_->ReloadAccounts();
}

// The custom login keys count only until a login server is known. From then on the login is the user's to
// complete, and a reload, which every address change brings, must not ask for it again.
void CSipProtocolManager::LoadSettings() {
    const bool loginServerKnown = settings_.customLoginServer;
    const bool loginNotRequired = settings_.customLoginNotRequired;
    settings_ = LoadSipSettings(store_);
    if (loginServerKnown) {
        settings_.customLoginServer = true;
        settings_.customLoginNotRequired = loginNotRequired;
        return;
    }
    registrar_->SetCustomLoginDone(settings_.customLoginNotRequired);
}

void CSipProtocolManager::ReloadSipSettings() {
    const CVsInetAddress before = transport_.LocalAddress();
    const CVsInetAddress now = SipAddress();
    LoadSettings();
    // The setting as it stands now, lower or higher: the NAT's next binding lifetime raises it again
    // when the binding needs no more.
    keepAliveMs_ = settings_.keepAliveMs;
    codecs_ = LoadCodecTable(store_);
    natAddress_ = natSource_();
    // Only a new address closes the socket; its loss report then listens again on the new one. A reload
    // that changes nothing leaves the socket, and the listening flag, alone.
    if (!before.IsEmpty() && !before.Equals(now)) {
        if (before.GetAddress() != now.GetAddress()) peers_.UiConfigurationChanged();
        externalPort_ = 0;
        transport_.MoveTo(now);
        registrar_->ReloadAccounts();
        // The registrar's bindings name the old contact, which leads nowhere now.
        registrar_->RegisterAgain();
    }
}

void CSipProtocolManager::RedetectNetwork() {
    registrar_->ClearTunnelDetection();
    ReloadNetworkSettings();
}

// A firewall type found on the old network says nothing of the new one, and behind another NAT the
// derived ports, the public address and the port discovery may all differ.
void CSipProtocolManager::ReloadNetworkSettings() {
    firewallTypeKnown_ = false;
    ReloadSipSettings();
    peers_.TunnelSettingsChanged();
}

void CSipProtocolManager::OnLocalAddressChanged() {
    if (stopping_) return;
    const CVsInetAddress now = SipAddress();
    if (!now.Equals(transport_.LocalAddress())) {
        externalPort_ = 0;
        transport_.MoveTo(now);
    }
    natAddress_ = natSource_();
    registrar_->ResetOverallStatus();
    registrar_->ReloadAccounts();
    MakeStartupDue();
}

void CSipProtocolManager::SetFirewallType(std::uint32_t type) {
    registrar_->ClearTunnelDetection();
    firewallTypeKnown_ = true;
    classifiedOnce_ = true;
    registrar_->ResetOverallStatus();
    MakeStartupDue();
    if (stopping_) return;
    firewallType_ = type;
    transport_.SetFirewallType(type);
    peers_.HttpFirewallType(type);
    peers_.UiFirewallType(type);
    peers_.RtpFirewallType(type);
    const auto setting =
        static_cast<std::int32_t>(store_.GetSettingInt("hosts:UseDerivedPorts", 0xFFFFFFFFU));
    if (setting == -1) {
        derivePorts_ = DerivesPortsByDefault(type);
    } else if (setting == 0 || setting == 1) {
        derivePorts_ = setting == 1;
    }
    if (derivePorts_) ReloadSipSettings();
    natAddress_ = natSource_();
    CVsInetAddress rtp = rtpSource_();
    if (derivePorts_) rtp.SetPort(DerivePortFromAddress(rtp.GetAddress(), 2));
    peers_.UiDiagnostic(
        CVsString("SIP: " + std::string(transport_.LocalAddress().ToNumericString().view()) + "\r\n"));
    peers_.UiDiagnostic(CVsString("RTP: " + std::string(rtp.ToNumericString().view()) + "\r\n"));
    peers_.UiDiagnostic(CVsString("NAT: " + std::string(natAddress_.ToNumericString().view()) + "\r\n\r\n"));
    peers_.RtpDerivePorts(derivePorts_);

    discovery_.Reset();
    if (type >= 10 && type <= 13) {
        const StunSettings stun = ReadStunSettings(StoreReader(store_));
        stunIntegrityKey_ = stun.integrityKey;
        // Said once the servers are known, and only when one was found; the registration waits meanwhile.
        StunStartDiscovery(
            discovery_, stun, stun.ServerNames(), *stunNetwork_, [this](const StunRequestState& probe) {
                if (!stopping_ && probe.active && !probe.servers.empty())
                    peers_.UiDiagnostic(
                        CVsString("Discovering external SIP port on symmetric firewall...\r\n"));
            });
    }
}

void CSipProtocolManager::PollPortDiscovery(std::uint64_t now) {
    StunPollSend(
        discovery_, now, transport_.ConnectionId(),
        [this](std::uint32_t id, const CVsInetAddress& to, std::vector<std::uint8_t> datagram) {
            wire_.WriteTo(id, to, std::move(datagram));
        },
        stunIntegrityKey_.view());
}

void CSipProtocolManager::SetTunnelServer(const CVsInetAddress& server) {
    // A new SIP channel is a new contact: the bindings made through the old one lead nowhere now.
    const bool moved = server.GetPort() != 0 && !server.Equals(tunnelServer_);
    tunnelServer_ = server;
    transport_.SetTunnelServer(server);
    if (moved) registrar_->RegisterAgain();
    MakeStartupDue();
}

void CSipProtocolManager::SetKeepAliveInterval(std::uint32_t bindingLifetimeMs) {
    keepAliveMs_ = std::max(bindingLifetimeMs / 4 * 3,
                            store_.GetSettingInt("settings:FrequencySendUDPKeepAliveMessagesToProxy", 1000));
}

void CSipProtocolManager::SetCodecEnabled(std::uint32_t internalType, bool enabled) {
    const auto index = codecs_.IndexOf(internalType);
    if (!index) return;
    codecs_.enabled[*index] = internalType == kNeverOfferedCodec ? 0 : (enabled ? 1 : 0);
}

void CSipProtocolManager::OnTimer() {
    if (stopping_) return;
    const std::uint64_t now = clock_();
    transport_.Poll(now);
    registrar_->RunStartupStep(now);
    calls_->DeleteRemoved(now);
    calls_->UpdateLineStates();
    calls_->IncomingPass(now);
    TickDialogs(now);
    ExpireDialogs(now);
}

void CSipProtocolManager::OnNamesAnswered() {
    if (stopping_) return;
    // The transactions that wait for a name send what they hold; the rest only look at their clocks.
    TickDialogs(clock_());
    // A proxy's address may be what the registration waited for.
    MakeStartupDue();
}

void CSipProtocolManager::MakeStartupDue() {
    // A network classified anew is left to the tick, as before: the tunnel's own decision on the new
    // network may well come first, and the step would otherwise start a detection of its own beside it.
    if (classifiedOnce_ && !firewallTypeKnown_) return;
    startupDue_ = true;
}

void CSipProtocolManager::RunWhatIsDue() {
    if (stopping_) return;
    const std::uint64_t now = clock_();
    if (std::exchange(startupDue_, false)) registrar_->RunStartupStep(now);
    if (linePassDue_) {
        calls_->UpdateLineStates();
        calls_->IncomingPass(now);
        // What the passes changed themselves they have already seen.
        linePassDue_ = false;
    }
}

void CSipProtocolManager::TickDialogs(std::uint64_t now) {
    std::vector<CSipDialog*> current;
    for (auto& [id, dialog] : dialogs_) current.push_back(dialog.get());
    for (CSipDialog* dialog : current) {
        if (FindDialog(dialog->callId) == dialog) dialog->Tick(now, false);
    }
}

void CSipProtocolManager::ExpireDialogs(std::uint64_t now) {
    for (auto it = dialogs_.begin(); it != dialogs_.end();) {
        const CVsString& id = it->first;
        const CSipLine* line = calls_->FindByCallId(id);
        const bool inUse = (line != nullptr && !line->removed) || registrar_->FindByCallId(id) != nullptr;
        if (it->second->IsExpired(now, inUse)) {
            it = dialogs_.erase(it);
            ++expiredSinceRelease_;
        } else {
            ++it;
        }
    }
    expiredAnswersSinceRelease_ += answers_.Expire(now);
    const bool burstOver = expiredSinceRelease_ >= kReleaseAfterExpired ||
                           expiredAnswersSinceRelease_ >= kReleaseAfterExpiredAnswers;
    if (burstOver && dialogs_.size() <= kSettledDialogs) {
        expiredSinceRelease_ = 0;
        expiredAnswersSinceRelease_ = 0;
        releaseFreeMemory_();
    }
}

bool CSipProtocolManager::IsSuspended() const { return registrar_->IsClosing(); }

CSipDialog* CSipProtocolManager::FindDialog(const CVsString& callId) {
    const auto it = dialogs_.find(callId);
    return it == dialogs_.end() ? nullptr : it->second.get();
}

CSipDialog* CSipProtocolManager::MakeDialog(std::int32_t slot, const CVsString& callId,
                                            bool openedFromOutside) {
    if (CSipDialog* found = FindDialog(callId)) return found;
    if (openedFromOutside && dialogs_.size() >= kMaxDialogs) return nullptr;
    auto dialog = std::make_unique<CSipDialog>(*this, slot, callId);
    CSipDialog* made = dialog.get();
    dialogs_.emplace(callId, std::move(dialog));
    return made;
}

const CSipAccount& CSipProtocolManager::Account(std::int32_t slot) const {
    if (const CSipAccount* a = registrar_->AccountOf(slot)) return *a;
    if (slot != 0) {
        if (const CSipAccount* a = registrar_->AccountOf(0)) return *a;
    }
    return DefaultAccount();
}

// ---- receiving ----

void CSipProtocolManager::OnPacket(std::uint32_t id, const CVsInetAddress& source,
                                   std::span<const std::uint8_t> data) {
    // Every datagram on the socket is offered to the port discovery first; it goes on to SIP all the same.
    if (!stopping_ && id == transport_.ConnectionId() && discovery_.active &&
        StunCheckBindingResponse(discovery_, source, data, stunIntegrityKey_.view())) {
        externalPort_ = discovery_.discoveredPort;
        MakeStartupDue();
        peers_.UiDiagnostic(CVsString("Discovered external SIP port on symmetric firewall: " +
                                      std::to_string(externalPort_) + "\r\n\r\n"));
    }
    if (const auto text = transport_.OnPacket(id, source, data)) {
        if (const auto message = CSipMessage::Parse(*text)) Dispatch(*message, source);
    }
}

void CSipProtocolManager::OnTunnelData(const CVsInetAddress& source, std::string_view text) {
    if (stopping_) return;
    ReceiveSipMessage(source, text);
}

void CSipProtocolManager::ReceiveSipMessage(const CVsInetAddress& source, std::string_view text) {
    transport_.LogReceived(source, text);
    if (const auto message = CSipMessage::Parse(text)) Dispatch(*message, source);
}

void CSipProtocolManager::Dispatch(const CSipMessage& message, const CVsInetAddress& source) {
    if (stopping_ || message.callId.IsEmpty()) return;
    if (message.isRequest) {
        // A repeat of a request answered outside any dialog gets the same answer; its ACK ends it.
        if (const auto answered = answers_.Find(message)) {
            if (message.method != SipMethod::Ack) transport_.SendText(answered->destination, answered->text);
            return;
        }
    }
    // An OPTIONS without our tag asks about the phone, not about a call, whatever its Call-ID.
    const bool aboutThePhone = message.isRequest && message.method == SipMethod::Options &&
                               (!message.to || message.to->Tag().IsEmpty());
    CSipDialog* dialog = aboutThePhone ? nullptr : FindDialog(message.callId);
    if (dialog == nullptr) {
        dialog = OpenDialog(message, source);
        if (dialog == nullptr) return;
    }
    if (const int refusal = dialog->OnMessage(message, source))
        AnswerOutsideDialogs(message, source, refusal, dialog->slot);
}

CSipDialog* CSipProtocolManager::OpenDialog(const CSipMessage& message, const CVsInetAddress& source) {
    if (!message.isRequest) return nullptr;
    switch (message.method) {
        case SipMethod::Ack:
            return nullptr;
        case SipMethod::Invite:
        case SipMethod::Options:
            break;
        case SipMethod::Bye:
        case SipMethod::Cancel:
        case SipMethod::Refer:
        case SipMethod::Notify:
            // These belong to a dialog; one we do not have gets no 200.
            AnswerOutsideDialogs(message, source, 481);
            return nullptr;
        default:
            AnswerOutsideDialogs(message, source, 405);
            return nullptr;
    }
    CContactBinding to;
    message.GetTo(to);
    bool byName = false;
    const std::int32_t slot = MatchIncomingAccount(*this, source, to, message.requestUri, &byName);
    if (slot < 0) return nullptr;
    // An OPTIONS sets up nothing: its answer holds no dialog, so no stream of them takes a call's room.
    if (message.method == SipMethod::Options) {
        AnswerOutsideDialogs(message, source, 200, slot);
        return nullptr;
    }
    CSipDialog* dialog = MakeDialog(slot, message.callId, true);
    if (dialog == nullptr) {
        AnswerOutsideDialogs(message, source, 503);
        return nullptr;
    }
    if (to.Tag().IsEmpty()) to.SetTag(CVsString::FromUInt(VsRandomRange(4294967295U, 0)).view());
    if (message.from) dialog->remote = *message.from;
    dialog->local = to;
    dialog->incoming = true;
    return dialog;
}

void CSipProtocolManager::AnswerOutsideDialogs(const CSipMessage& request, const CVsInetAddress& source,
                                               int code, std::int32_t slot) {
    CSipMessage answer = StatelessAnswer(request, source, code);
    if (code == 200 && slot >= 0) answer.AddContactUri(LineUri(slot, source));
    const CVsInetAddress destination = StatelessDestination(answer.vias, source, IsDirectDial(slot));
    const std::string text = transport_.SendSipMessage(destination, answer, settings_.compactMessages);
    answers_.Keep(request, text, destination, clock_());
}

// ---- what dialogs ask ----

CSipUri CSipProtocolManager::OwnAddress(std::int32_t slot, const CVsInetAddress& toward, bool rport) {
    CSipRegistration* registration = registrar_->Registration(slot);
    if (registration == nullptr && slot != 0) registration = registrar_->Registration(0);
    // The account's proxy caches live in its registration; the default account has none to keep.
    CSipAccount unregistered;
    CSipAccount& account = registration != nullptr ? registration->account : unregistered;
    const CVsInetAddress local = transport_.LocalAddress();
    // Until the NAT discovery has found the public address, the phone can only name its own.
    const bool natKnown = !natAddress_.IsEmpty();
    return account.BuildViaAddress(static_cast<FirewallType>(firewallType_), tunnelServer_,
                                   natKnown ? natAddress_ : local, local, rport, toward,
                                   natKnown ? externalPort_ : 0, resolver_);
}

CSipUri CSipProtocolManager::LineUri(std::int32_t slot, const CVsInetAddress& toward) {
    return OwnAddress(slot, toward, false);
}

CSipUri CSipProtocolManager::ViaAddress(std::int32_t slot, const CVsInetAddress& toward) {
    return OwnAddress(slot, toward, settings_.rport);
}

CContactBinding CSipProtocolManager::LineContact(std::int32_t slot) {
    return Account(slot).BuildAddressOfRecord(static_cast<FirewallType>(firewallType_),
                                              IsTunnelled() ? tunnelServer_ : CVsInetAddress(),
                                              transport_.LocalAddress());
}

LineCredentials CSipProtocolManager::Credentials(std::int32_t slot) {
    const CSipAccount& account = Account(slot);
    return {account.GetAuthorizationUsername(), account.GetPassword()};
}

bool CSipProtocolManager::IsDirectDial(std::int32_t slot) { return Account(slot).GetDirectDialIP(); }

AddressList CSipProtocolManager::OutboundProxies(std::int32_t slot) {
    CSipRegistration* registration = registrar_->Registration(slot);
    if (registration == nullptr && slot != 0) registration = registrar_->Registration(0);
    // A name still being looked up holds the list empty: a later choice must not stand in for it.
    const std::uint64_t awaited = resolver_.Unanswered();
    const auto waiting = [&] { return resolver_.Unanswered() != awaited; };
    if (registration != nullptr && !registration->account.GetOutboundSIPProxy().IsEmpty()) {
        AddressList list = registration->account.GetOutboundProxyTargets(true, resolver_);
        if (!list.empty() || waiting()) return list;
    }
    if (!settings_.outboundProxy.IsEmpty()) {
        AddressList list = resolver_.ResolveOwnSrv("_outboundsip._udp.", settings_.outboundProxy.view());
        if (list.empty() && !waiting()) list = resolver_.ResolveHost(settings_.outboundProxy.view(), 5060);
        if (waiting()) return {};
        if (!list.empty()) return list;
    }
    if (registration != nullptr) return registration->account.GetProxyTargets(true, resolver_);
    return {};
}

AddressList CSipProtocolManager::DirectTargets(const CSipUri& target) {
    AddressList list;
    if (!target.HasExplicitPort()) list = resolver_.ResolveSrv("_sip._udp.", target.Host().view());
    if (list.empty()) {
        const auto port = sip_text::ParseDecimal(target.Port().view());
        const CVsInetAddress one =
            ResolveHostPort(target.Host().view(),
                            port && *port != 0 && *port <= 0xFFFF ? static_cast<std::uint16_t>(*port) : 5060);
        if (!one.IsEmpty()) list.push_back(one);
    }
    return list;
}

CVsInetAddress CSipProtocolManager::Resolve(const CSipUri& uri) {
    if (uri.IsEmpty()) return CVsInetAddress();
    return ResolveAddress(uri, resolver_);
}

CVsInetAddress CSipProtocolManager::ResolveHostPort(std::string_view host, std::uint16_t port) {
    const std::string_view name = sip_text::Trim(host);
    if (name.empty()) return CVsInetAddress();
    if (const auto dotted = ParseDottedAddress(name)) return CVsInetAddress(*dotted, port);
    return resolver_.ResolveName(name, port);
}

void CSipProtocolManager::Send(const CVsInetAddress& destination, CSipMessage& message) {
    transport_.SendSipMessage(destination, message, settings_.compactMessages);
}

bool CSipProtocolManager::WriteSdp(CSipMessage& message, const CVsString& callId, bool hold,
                                   const CVsInetAddress& destination, SdpVersioning& versioning,
                                   std::uint32_t sessionId) {
    CSipLine* line = calls_->FindByCallId(callId);
    if (line == nullptr) return false;
    // The peer gets our own address when it can reach it directly, else the address the NAT shows.
    CSipAccount account = Account(static_cast<std::int32_t>(line->account));
    const auto firewall = static_cast<FirewallType>(firewallType_);
    const bool reachable = firewallType_ != 8 && firewallType_ != 9 &&
                           account.ShouldSendInternalAddress(firewall, destination, resolver_);
    CVsInetAddress media = transport_.LocalAddress();
    if (firewallType_ == 9) {
        media = tunnelServer_;
    } else if (!reachable && !natAddress_.IsEmpty()) {
        media = natAddress_;
    }
    if (media.IsEmpty()) media = transport_.LocalAddress();
    const bool ownPort = firewallType_ != 9 && reachable;
    std::vector<std::uint8_t> enabled = calls_->EnabledFor(*line);
    SdpOfferInput input;
    input.userName = account.GetUsername();
    input.mediaAddress = media.ToNumericString(false);
    input.mediaPort = !ownPort && line->publicRtpPort != 0 ? line->publicRtpPort : line->localRtpPort;
    input.hold = hold;
    input.basic = settings_.basicSdp;
    input.dtmfPayload = settings_.dtmfPayload;
    input.codecs = codecs_.codecs;
    if (settings_.useRemotePreferredCodec) input.preferredInternalType = line->chosenCodec;
    input.fallbackInternalType = settings_.g711uInternalType;
    input.sessionId = sessionId;
    message.body = BuildSdpOffer(input, enabled, versioning, clock_());
    message.bodyIsSdp = true;
    if (line->ownCodecs) {
        *line->ownCodecs = enabled;
    } else {
        codecs_.enabled = enabled;
    }
    return true;
}

void CSipProtocolManager::DispatchTransaction(CSipDialog& dialog, CSipTransaction& transaction) {
    switch (transaction.method) {
        case SipMethod::Register:
            registrar_->OnRegisterResponse(transaction);
            return;
        case SipMethod::Invite:
            calls_->OnInviteDone(dialog, transaction);
            return;
        case SipMethod::Bye:
            calls_->OnByeDone(dialog, transaction);
            return;
        case SipMethod::Refer:
            if (transaction.IsClient()) dialog.referSent = true;
            calls_->OnReferDone(dialog, transaction);
            return;
        case SipMethod::Notify:
            calls_->OnNotifyDone(dialog, transaction);
            return;
        default:
            return;
    }
}

int CSipProtocolManager::ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request) {
    return calls_->ScreenIncomingInvite(dialog, request);
}

std::optional<int> CSipProtocolManager::AnswerReInvite(CSipDialog& dialog, const CSipMessage& request) {
    return calls_->AnswerReInvite(dialog, request);
}

bool CSipProtocolManager::IsEstablished(const CSipDialog& dialog) const {
    return calls_->IsEstablished(dialog.callId);
}

bool CSipProtocolManager::AwaitsTransferReport(const CSipDialog& dialog) const { return dialog.referSent; }

bool CSipProtocolManager::CanTakeTransfer() {
    return !IsSuspended() && calls_->ChooseIncomingLine(true) != 0;
}

std::optional<std::int32_t> CSipProtocolManager::LineForIncoming(const CSipMessage& request,
                                                                 const CVsInetAddress& source) {
    CContactBinding to;
    request.GetTo(to);
    const std::int32_t slot = MatchIncomingAccount(*this, source, to, request.requestUri, nullptr);
    if (slot < 0) return std::nullopt;
    return slot;
}

}  // namespace ringwell
