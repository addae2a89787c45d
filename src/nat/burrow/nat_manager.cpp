#include "nat/burrow/nat_manager.h"

#include <algorithm>

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/message_queue.h"
#include "nat/burrow/firewall_decision.h"
#include "nat/burrow/firewall_type_text.h"
#include "nat/stun/derived_port.h"
#include "net/connection_sink_proxy.h"
#include "net/local_host.h"
#include "net/name_resolution.h"
#include "settings/enciphered_settings.h"

namespace ringwell {
namespace {

// A host whose servers could not be found is looked up again this often.
constexpr std::uint64_t kLookupRetryMs = 60000;
constexpr std::string_view kTunnelService = "_burrow._tcp.";
constexpr std::uint64_t kPublicAddressNoticeGapMs = 60000;
constexpr std::string_view kForcedText = "NAT firewall type discovered is forced.\r\n\r\n";
constexpr std::string_view kNoServerText =
    "Burrow is disabled since an Burrow server could not be located.\r\n\r\n";
constexpr std::string_view kParagraphEnd = "\r\n\r\n";

AddressList LookupTunnelServersOnTheNet(const CVsString& host) {
    AddressList nameServers;
    VsGetSystemNameServers(nameServers);
    AddressList found;
    VsResolveSrv(kTunnelService, host.view(), nameServers, found, 0, kDnsWaitPerTryMs);
    if (found.empty()) VsResolveHost(host.view(), found, CTavBurrow::kTunnelPort, false);
    return found;
}

CVsInetAddress WithPort(const CVsInetAddress& address, std::uint32_t base) {
    if (address.IsEmpty()) return {};
    return CVsInetAddress(address.GetAddress(), DerivePortFromAddress(address.GetAddress(), base));
}

}  // namespace

CTavBurrow::CTavBurrow(NatManagerServices services)
    : services_(std::move(services)),
      settings_(services_.settings ? *services_.settings : storeSettings_),
      clock_(services_.clock ? *services_.clock : SystemTickClock()),
      timers_(services_.timers ? *services_.timers : VsGetTimerQueue()),
      ownNetwork_(services_.network ? nullptr : std::make_unique<SystemStunNetwork>()),
      network_(services_.network ? *services_.network : *ownNetwork_),
      events_(services_.events ? *services_.events : static_cast<INatManagerEvents&>(dispatcherEvents_)),
      udp_(services_.sockets),
      tunnelProxy_(static_cast<ITunnelManager&>(*this)),
      stun_(static_cast<IStunClientOwner&>(*this), network_) {
    if (!services_.localAddress) {
        services_.localAddress = [] {
            CVsInetAddress local;
            VsGetLocalPrivateAddress(local, 0);
            return local;
        };
    }
    if (!services_.lookupTunnelServers) {
        services_.lookupTunnelServers = LookupTunnelServersOnTheNet;
        looksUpOnTheNet_ = true;
    }
    if (!services_.burrowPassword)
        services_.burrowPassword = [] { return GetEncipheredSetting(kBurrowPasswordKey, ""); };
    stream_.target = services_.stream;
    BurrowTunnelServices tunnel;
    tunnel.stream = &stream_;
    tunnel.events = &events_;
    tunnel.clock = &clock_;
    tunnel.sendUdp = [this](const CVsInetAddress& destination, std::vector<std::uint8_t> frame) {
        if (udp_ && sockets_[0].id != 0 && sockets_[0].ready)
            udp_->Send(sockets_[0].id, destination, std::move(frame));
    };
    tunnel.delay = [this](std::uint32_t ms, std::function<void()> work) { Delay(ms, std::move(work)); };
    tunnel.userName = [this] { return settings_.GetSetting(kBurrowUsernameKey, ""); };
    tunnel.password = [this] { return services_.burrowPassword(); };
    tunnel_ = std::make_unique<BurrowTunnel>(std::move(tunnel));
    AddProxy<ITunnelManager>(tunnelProxy_, *this, kTunnelManagerName);
}

CTavBurrow::~CTavBurrow() {
    if (webFetcher_) webFetcher_->Cancel();
    if (ownSockets_) ownSockets_->Detach();
    if (timerId_ != 0) timers_.Remove(timerId_);
    for (auto& [id, work] : std::exchange(delays_, {})) timers_.Remove(id);
}

std::int32_t CTavBurrow::OnStart(std::uint32_t phase) {
    if (phase == 1) {
        VsTrace("CTavBurrow protocol thread starting...");
        if (const auto& queue = CVsMessageQueue::ForCurrentThread()) thread_ = VsWorkTarget::ForQueue(queue);
        if (!services_.events) dispatcherEvents_.LookUp();
        if (!udp_ && services_.connectionServer) {
            ownSockets_ = std::make_unique<ConnectionServerUdpSockets>(
                *services_.connectionServer, [this](std::function<void(IUdpSocketEvents&)> event) {
                    PostToSelf([event = std::move(event)](CTavBurrow& self) { event(self); });
                });
            udp_ = ownSockets_.get();
        }
        if (!stream_.target && services_.connectionServer && thread_.IsSet()) {
            ownStream_ = std::make_unique<ConnectionServerTunnelStream>(
                *services_.connectionServer,
                ConnectionSinkProxy::Create(ComponentPtr<IVsUnknown>(static_cast<ITunnelManager*>(this)),
                                            streamSink_, thread_));
            stream_.target = ownStream_.get();
        }
    } else if (phase == 2) {
        LookupBurrowServer();
        if (timerId_ == 0) AddTimer(kTimerIntervalMs);
    }
    return CVsPhaseHandlers::OnStart(phase);
}

std::int32_t CTavBurrow::OnStop(std::uint32_t phase) {
    if (phase == 5) {
        // A farewell while logged in, then the connection is dropped for good.
        tunnel_->Stop();
        // The stream's sink holds the manager; letting it go now breaks that cycle.
        stream_.target = services_.stream;
        ownStream_.reset();
        stopping_ = true;
        for (auto& [id, work] : std::exchange(delays_, {})) timers_.Remove(id);
        // A page still being fetched answers nobody; a reply queued before this finds the manager stopping.
        if (webFetcher_) webFetcher_->Cancel();
        if (timerId_ != 0) timers_.Remove(std::exchange(timerId_, 0));
        // A look-up still running answers nobody.
        if (lookupWorkers_) lookupWorkers_->Stop();
        CloseUdpSockets();
        if (ownSockets_) ownSockets_->Detach();
        dispatcherEvents_.Release();
    }
    return CVsPhaseHandlers::OnStop(phase);
}

std::int32_t CTavBurrow::Notify(std::uint32_t id, std::uint32_t reason) {
    // A tick of an entry that was replaced meanwhile is not ours any more.
    if (id == 0) return 0;
    if (reason == kTimerFired && id == timerId_) {
        OnTimer();
        return 0;
    }
    const auto it = delays_.find(id);
    if (it == delays_.end()) return 0;
    std::function<void()> work = std::move(it->second);
    delays_.erase(it);
    if (reason == kTimerFired && !stopping_ && work) work();
    return 0;
}

void CTavBurrow::Delay(std::uint32_t milliseconds, std::function<void()> work) {
    if (stopping_) return;
    const std::uint32_t id =
        timers_.Add(services_.timerTarget ? services_.timerTarget : &GetNotifyProxy(), milliseconds, false);
    if (id != 0) delays_[id] = std::move(work);
}

void CTavBurrow::AddTimer(std::uint32_t milliseconds) {
    if (stopping_) return;
    if (timerId_ != 0) timers_.Remove(timerId_);
    timerInterval_ = milliseconds;
    timerId_ =
        timers_.Add(services_.timerTarget ? services_.timerTarget : &GetNotifyProxy(), milliseconds, true);
}

void CTavBurrow::PostToSelf(std::function<void(CTavBurrow&)> work) {
    if (!thread_.IsSet()) {
        work(*this);
        return;
    }
    CVsWorkDispatcher::PostWork(
        thread_, VsWork([self = ComponentPtr<CTavBurrow>(this), work = std::move(work)] { work(*self); }));
}

void CTavBurrow::OnTimer() {
    if (stopping_) return;
    // Requests wait for the sockets; a client that has no server sends nothing and needs none.
    if (!udpReady_ && !stun_.GetServers().empty()) return;
    stun_.SendStunRequest(Now());
    if (!host_.IsEmpty() && tunnelServers_.empty() && Now() - lastLookup_ >= kLookupRetryMs)
        LookUpServers(true);
    tunnel_->OnTick();
}

void CTavBurrow::LookUpServers(bool again) {
    lastLookup_ = Now();
    if (host_.IsEmpty() || !thread_.IsSet() || !looksUpOnTheNet_) {
        OnServersFound(host_, host_.IsEmpty() ? AddressList() : services_.lookupTunnelServers(host_), again);
        return;
    }
    // One worker is enough: the host is looked up at most once a minute, or when the settings change.
    if (!lookupWorkers_) lookupWorkers_ = std::make_unique<CVsLookupWorkers>(1, 4);
    const CVsString host = host_;
    lookupWorkers_->Submit(
        std::string(host.view()) + (again ? " again" : ""),
        [lookup = services_.lookupTunnelServers, host] { return lookup(host); },
        [self = ComponentPtr<CTavBurrow>(this), host, again](const AddressList& found) {
            self->PostToSelf([host, found, again](CTavBurrow& me) { me.OnServersFound(host, found, again); });
        });
}

void CTavBurrow::OnServersFound(const CVsString& host, const AddressList& servers, bool again) {
    // An answer for a host that the settings have replaced meanwhile is not this one's.
    if (stopping_ || !host.EqualsNoCase(host_.view())) return;
    tunnelServers_ = servers;
    tunnel_->SetServers(host_, tunnelServers_);
    if (again) {
        // Servers found at last may change what the phone decides.
        if (!tunnelServers_.empty() && decided_ && discovered_) {
            decided_.reset();
            AutoDetectNetworkSettings(*discovered_);
        }
        return;
    }
    if (decided_ && discovered_) {
        decided_.reset();
        AutoDetectNetworkSettings(*discovered_);
    } else {
        tunnel_->Reconnect();
    }
}

// --- Settings, servers and sockets ---

void CTavBurrow::LookupBurrowServer() {
    if (stopping_) return;
    const ISettingsReader& settings = settings_;
    const CVsString host = settings.GetSetting(kBurrowHostKey, kDefaultBurrowHost);
    stun_.LoadStunSettings(ReadStunSettings(settings));

    const std::int32_t use = settings.GetSettingInt(kUseBurrowKey, kUseBurrowAutomatic);
    const std::int32_t forceRtp = settings.GetSettingInt(kForceRtpBurrowKey, -1);
    if (!host.EqualsNoCase(host_.view()) || use != useBurrow_ || forceRtp != forceRtp_) {
        tunnelServers_.clear();
        host_ = host;
        useBurrow_ = use;
        forceRtp_ = forceRtp;
        LookUpServers(false);
    }

    const CVsInetAddress local = services_.localAddress();
    const CVsInetAddress first = WithPort(local, kFirstSocketPortBase);
    const CVsInetAddress second = WithPort(local, kSecondSocketPortBase);
    if (!first.Equals(sockets_[0].local) || !second.Equals(sockets_[1].local)) {
        sockets_[0].local = first;
        sockets_[1].local = second;
        OpenUdpSockets();
    }
}

void CTavBurrow::CloseUdpSockets() {
    for (UdpSocket& s : sockets_) {
        if (s.id != 0 && udp_) udp_->Close(s.id);
        s.id = 0;
        s.ready = false;
    }
    udpReady_ = false;
}

void CTavBurrow::OpenUdpSockets() {
    CloseUdpSockets();
    if (stopping_ || !udp_ || sockets_[0].local.IsEmpty() || sockets_[1].local.IsEmpty()) return;
    // Bound on every interface; the local address keeps the device's own for the NAT tests.
    for (UdpSocket& s : sockets_) s.id = udp_->Open(CVsInetAddress(0, s.local.GetPort()));
}

CTavBurrow::UdpSocket* CTavBurrow::FindSocket(std::uint32_t id) {
    for (UdpSocket& s : sockets_)
        if (id != 0 && s.id == id) return &s;
    return nullptr;
}

void CTavBurrow::OnUdpSocketReady(std::uint32_t socket) {
    if (stopping_) return;
    UdpSocket* s = FindSocket(socket);
    if (!s) {
        if (udp_) udp_->Close(socket);
        return;
    }
    s->ready = true;
    udpFailures_ = 0;
    portSteps_ = 0;
    udpReady_ = true;
}

void CTavBurrow::OnUdpSocketClosed(std::uint32_t socket) {
    if (stopping_) return;
    if (!FindSocket(socket)) return;
    // Both start again. A port that keeps failing is taken, perhaps by another phone on this host, and
    // both sockets move one up.
    CloseUdpSockets();
    if (++udpFailures_ > kMaxUdpFailures) {
        udpFailures_ = 0;
        if (++portSteps_ > kMaxPortSteps) {
            ReportWithoutNetwork();
            return;
        }
        for (UdpSocket& s : sockets_) {
            const auto port = static_cast<std::uint16_t>(s.local.GetPort() + 1);
            s.local.SetPort(port == 0 ? 1 : port);
        }
    }
    Delay(kUdpReopenDelayMs, [this] { OpenUdpSockets(); });
}

void CTavBurrow::OnUdpDatagram(std::uint32_t socket, const CVsInetAddress& source,
                               std::vector<std::uint8_t> data) {
    if (stopping_) return;
    UdpSocket* s = FindSocket(socket);
    if (!s || !udpReady_) {
        if (!s && udp_) udp_->Close(socket);
        return;
    }
    if (stun_.IsAcceptedSource(source))
        stun_.OnStunResponse(s->local, data, Now());
    else if (tunnel_->AcceptsUdpFrom(source))
        tunnel_->OnUdpFrame(data);
}

void CTavBurrow::ReportWithoutNetwork() {
    const auto forced = ForcedFirewallType(settings_.GetSettingInt(kForceFirewallTypeKey, -1));
    OnFirewallTypeFound(forced.value_or(FirewallType::NotDiscovered), CVsInetAddress());
}

// --- Detection and the decision ---

void CTavBurrow::RestartNatDetection() {
    if (stopping_) return;
    stun_.StartDetection();
    decided_.reset();
    if (sockets_[0].local.IsEmpty()) {
        ReportWithoutNetwork();
        return;
    }
    // The first step runs at once rather than a detection tick later: the SIP side waits for its answer,
    // which, with no server to ask, is already known.
    if (udpReady_ || stun_.GetServers().empty()) stun_.SendStunRequest(Now());
}

void CTavBurrow::ShowDiagnostic(const CVsString& text) { events_.AppendDiagnosticText(text); }

void CTavBurrow::AutoDetectNetworkSettings(FirewallType discovered) {
    if (stopping_) return;
    if (decided_ && *decided_ == discovered) return;
    const std::optional<FirewallType> previous = decided_;
    const ISettingsReader& settings = settings_;
    if (ForcedFirewallType(settings.GetSettingInt(kForceFirewallTypeKey, -1))) ShowDiagnostic(kForcedText);

    discovered_ = discovered;
    const bool serversFound = !tunnelServers_.empty();
    const FirewallType decided = DecideFirewallType(discovered, useBurrow_, forceRtp_, serversFound);
    // A tunnelled type without a server, asked for or forced, would leave the SIP side waiting unawares.
    if (!serversFound && (useBurrow_ == kUseBurrowAlways || IsTunnelledFirewallType(decided)))
        ShowDiagnostic(kNoServerText);
    decided_ = decided;

    if (settings.GetSettingInt(kAutoDetectNetworkSettingsKey, 1) == 0) {
        const CVsString text = settings.GetSetting(kNatFirewallAddressKey, "0.0.0.0");
        if (const auto address = ParseDottedAddress(text.view()); address && *address != 0)
            publicAddress_ = CVsInetAddress(*address, 0);
    }
    CVsInetAddress published = publicAddress_.IsEmpty() ? sockets_[0].local : publicAddress_;
    published.SetPort(0);
    if (services_.publishNatAddress) services_.publishNatAddress(published);

    events_.SetFirewallType(decided);
    ShowDiagnostic(CVsString(ShowFirewallType(settings, discovered).str() + std::string(kParagraphEnd)));
    if (decided != discovered)
        ShowDiagnostic(CVsString(ShowFirewallType(settings, decided).str() + std::string(kParagraphEnd)));
    if (!IsTunnelledFirewallType(decided)) events_.OnFirewallNotTunnelled();
    if (!previous || *previous != decided) {
        tunnel_->SetWanted(IsTunnelledFirewallType(decided));
        tunnel_->Restart();
    }
}

// --- The STUN client's owner ---

void CTavBurrow::OnFirewallTypeFound(FirewallType type, const CVsInetAddress& publicAddress) {
    publicAddress_ = publicAddress;
    AutoDetectNetworkSettings(type);
}

void CTavBurrow::SetTimerInterval(std::uint32_t milliseconds) {
    AddTimer(milliseconds == 0 ? kTimerIntervalMs : std::min(milliseconds, kTimerIntervalMs));
}

void CTavBurrow::SendStunDatagram(const CVsInetAddress& destination, std::vector<std::uint8_t> datagram,
                                  bool lifetimeProbe) {
    const UdpSocket& from = sockets_[lifetimeProbe ? 1 : 0];
    if (udp_ && from.id != 0 && from.ready) udp_->Send(from.id, destination, std::move(datagram));
}

void CTavBurrow::OnBindingLifetime(std::uint32_t milliseconds) {
    if (stopping_) return;
    bindingLifetime_ = milliseconds;
    tunnel_->SetBindingLifetime(milliseconds);
    events_.OnBindingLifetime(milliseconds);
}

void CTavBurrow::OnPublicAddressChanged() {
    if (stopping_) return;
    const std::uint64_t now = Now();
    if (lastPublicAddressNotice_ != 0 && now - lastPublicAddressNotice_ < kPublicAddressNoticeGapMs) return;
    lastPublicAddressNotice_ = now;
    events_.OnPublicAddressChanged();
}

void CTavBurrow::FetchPublicAddressPage(const CVsString& url) {
    // The reply comes from the fetching thread and is handled as a queued call on this one.
    auto reply = [self = ComponentPtr<CTavBurrow>(this)](CVsString body) {
        self->PostToSelf(
            [body = std::move(body)](CTavBurrow& me) { me.stun_.OnWebDiscoveryReply(body, me.Now()); });
    };
    if (services_.fetchPage) {
        services_.fetchPage(url, std::move(reply));
        return;
    }
    if (stopping_) {
        reply(CVsString());
        return;
    }
    if (!webFetcher_) webFetcher_ = std::make_unique<WebPageFetcher>();
    webFetcher_->Fetch(url, std::move(reply));
}

// --- Channels: they need the tunnel's login ---

void CTavBurrow::OpenSipChannel() {
    if (!stopping_) tunnel_->OpenSipChannel();
}

void CTavBurrow::OpenRtpChannel(LineId line) {
    if (!stopping_) tunnel_->OpenRtpChannel(line);
}

void CTavBurrow::CloseChannel(std::uint16_t channel) {
    if (!stopping_) tunnel_->CloseChannel(channel);
}

void CTavBurrow::SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port,
                                 CVsBuffer datagram) {
    if (!stopping_) tunnel_->SendChannelData(channel, address, port, std::move(datagram));
}

void CTavBurrow::SendVeilcryptMessage(const CVsString& text, const Guid& id) {
    tunnel_->SendVeilcryptMessage(text, id);
}

}  // namespace ringwell
