// The NAT traversal manager: it runs on the thread it shares with the SIP manager, owns the two UDP
// sockets and the STUN client that finds the firewall type, turns the discovered type into the one the
// phone works with, and tells the other managers; when that type carries calls through the Burrow tunnel,
// it keeps the tunnel too. Nothing on this thread ever sleeps: every wait is a tick or a one-shot entry of
// its timer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "components/proxies/tunnel_manager_proxy.h"
#include "components/thread_component.h"
#include "components/tunnel_manager_interface.h"
#include "core/thread/timer_queue.h"
#include "core/time/tick.h"
#include "nat/burrow/burrow_tunnel.h"
#include "nat/burrow/nat_manager_events.h"
#include "nat/burrow/tunnel_stream.h"
#include "nat/burrow/udp_sockets.h"
#include "nat/burrow/web_page_fetcher.h"
#include "nat/stun/stun_client.h"
#include "nat/stun/stun_network.h"
#include "net/connection_server.h"
#include "net/lookup_workers.h"
#include "settings/settings_reader.h"

namespace ringwell {

inline constexpr std::string_view kUseBurrowKey = "burrow:UseBurrow";
inline constexpr std::string_view kForceRtpBurrowKey = "burrow:ForceRTPBurrow";
inline constexpr std::string_view kAutoDetectNetworkSettingsKey = "hosts:AutoDetectNetworkSettings";
inline constexpr std::string_view kNatFirewallAddressKey = "hosts:NATFirewallAddress";
inline constexpr std::string_view kBurrowUsernameKey = "burrow:BurrowUsername";
inline constexpr std::string_view kBurrowPasswordKey = "burrow:BurrowPassword";

// What the manager works with. Null members take the phone's own: the settings store, the system clock,
// the process's timer queue, the system's name servers, and the proxies that the other managers publish.
struct NatManagerServices {
    const ISettingsReader* settings = nullptr;
    const TickClock* clock = nullptr;
    CVsTimerQueue* timers = nullptr;
    // The timer's target; the manager's own notification proxy unless given.
    IVsNotify* timerTarget = nullptr;
    IStunNetwork* network = nullptr;
    INatManagerEvents* events = nullptr;
    // The sockets; when not given they are made on the connection server, and without one there are none.
    IUdpSockets* sockets = nullptr;
    CVsConnectionServer* connectionServer = nullptr;
    // The tunnel's TCP connections; when not given they are made on the connection server.
    ITunnelStream* stream = nullptr;
    // The tunnel account's password; the enciphered setting unless given.
    std::function<CVsString()> burrowPassword;
    // The device's local address; empty when it has none.
    std::function<CVsInetAddress()> localAddress;
    // Where the address that the phone shows the world is handed to the application.
    std::function<void(const CVsInetAddress&)> publishNatAddress;
    // The tunnelling service's servers for its host, answered at once. Without it the manager looks them
    // up on the net, which may wait for name servers: on a worker of its own, answering as a queued call.
    std::function<AddressList(const CVsString& host)> lookupTunnelServers;
    // Fetches a web page away from this thread and calls back with the body, empty on failure, from any
    // thread. Without it the manager fetches on a thread of its own.
    std::function<void(const CVsString& url, std::function<void(CVsString)> reply)> fetchPage;
};

// The NAT manager of the start-up (MakeNatManager), which the other managers reach as the tunnel
// manager (ITunnelManager): the class keeps the name the system gives it, after the tunnel it may carry
// calls through.
class CTavBurrow final : public CVsThreadComponent,
                         public ITunnelManager,
                         public IUdpSocketEvents,
                         private IStunClientOwner {
  public:
    // The regular tick; the STUN client asks for shorter ones while it works.
    static constexpr std::uint32_t kTimerIntervalMs = 5000;
    // A socket that fails or goes away closes both; they open again after a pause, and after more than
    // kMaxUdpFailures failures in a row both move one port up, at most kMaxPortSteps times.
    static constexpr std::uint32_t kUdpReopenDelayMs = 500;
    static constexpr std::uint32_t kMaxUdpFailures = 10;
    static constexpr std::uint32_t kMaxPortSteps = 64;
    static constexpr std::uint32_t kFirstSocketPortBase = 1;
    static constexpr std::uint32_t kSecondSocketPortBase = 16;
    static constexpr std::uint16_t kTunnelPort = 13838;

    explicit CTavBurrow(NatManagerServices services);

    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    // The timer queue's tick.
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;

    // ITunnelManager.
    void RestartNatDetection() override;
    void LookupBurrowServer() override;
    void AutoDetectNetworkSettings(FirewallType discovered) override;
    void OpenSipChannel() override;
    void OpenRtpChannel(LineId line) override;
    void CloseChannel(std::uint16_t channel) override;
    void SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port,
                         CVsBuffer datagram) override;
    void SendVeilcryptMessage(const CVsString& text, const Guid& id) override;

    // IUdpSocketEvents.
    void OnUdpSocketReady(std::uint32_t socket) override;
    void OnUdpSocketClosed(std::uint32_t socket) override;
    void OnUdpDatagram(std::uint32_t socket, const CVsInetAddress& source,
                       std::vector<std::uint8_t> data) override;

    void OnTimer();

    // The tunnel's TCP events, as the connection server reports them on this thread.
    [[nodiscard]] ITunnelStreamEvents& GetStreamEvents() { return *tunnel_; }
    [[nodiscard]] const BurrowTunnel& GetTunnel() const { return *tunnel_; }

    [[nodiscard]] std::optional<FirewallType> GetFirewallType() const { return decided_; }
    [[nodiscard]] std::optional<FirewallType> GetDiscoveredType() const { return discovered_; }
    [[nodiscard]] const CVsInetAddress& GetPublicAddress() const { return publicAddress_; }
    [[nodiscard]] const CVsInetAddress& GetLocalUdpAddress(std::size_t i) const { return sockets_[i].local; }
    [[nodiscard]] bool IsUdpReady() const { return udpReady_; }
    [[nodiscard]] std::uint32_t GetTimerInterval() const { return timerInterval_; }
    [[nodiscard]] const CStunClient& GetStunClient() const { return stun_; }
    [[nodiscard]] std::uint32_t GetBindingLifetime() const { return bindingLifetime_; }

  private:
    struct UdpSocket {
        CVsInetAddress local;
        std::uint32_t id = 0;
        bool ready = false;
    };

    ~CTavBurrow() override;

    // IStunClientOwner.
    void OnFirewallTypeFound(FirewallType type, const CVsInetAddress& publicAddress) override;
    void SetTimerInterval(std::uint32_t milliseconds) override;
    void SendStunDatagram(const CVsInetAddress& destination, std::vector<std::uint8_t> datagram,
                          bool lifetimeProbe) override;
    void OnBindingLifetime(std::uint32_t milliseconds) override;
    void OnPublicAddressChanged() override;
    void FetchPublicAddressPage(const CVsString& url) override;

    void OpenUdpSockets();
    void CloseUdpSockets();
    UdpSocket* FindSocket(std::uint32_t id);
    // Without sockets there is no detection: the forced type, or "not discovered", is reported at once.
    void ReportWithoutNetwork();
    void AddTimer(std::uint32_t milliseconds);
    void ShowDiagnostic(const CVsString& text);
    [[nodiscard]] std::uint64_t Now() const { return clock_.Now(); }
    // Runs the work on this manager's thread.
    void PostToSelf(std::function<void(CTavBurrow&)> work);
    // Runs the work once after the delay, from the timer queue, on this thread.
    void Delay(std::uint32_t milliseconds, std::function<void()> work);
    // Looks the host's servers up; `again` marks the periodic retry of a host that had none.
    void LookUpServers(bool again);
    void OnServersFound(const CVsString& host, const AddressList& servers, bool again);
    [[nodiscard]] bool TunnelWanted() const { return decided_ && IsTunnelledFirewallType(*decided_); }

    // The stream the tunnel uses, chosen once the manager knows its thread.
    class StreamSwitch final : public ITunnelStream {
      public:
        std::uint32_t Connect(const CVsInetAddress& server) override {
            return target ? target->Connect(server) : 0;
        }
        bool CanQueue(std::uint32_t stream, std::size_t count) const override {
            return target && target->CanQueue(stream, count);
        }
        bool Send(std::uint32_t stream, std::span<const std::uint8_t> bytes) override {
            return target && target->Send(stream, bytes);
        }
        void Close(std::uint32_t stream) override {
            if (target) target->Close(stream);
        }
        ITunnelStream* target = nullptr;
    };
    // The connection server's callbacks for the tunnel's connections.
    class StreamSink final : public IVsConnectionSink {
      public:
        explicit StreamSink(CTavBurrow& owner) : owner_(owner) {}
        void OnListening(std::uint32_t) override {}
        void OnConnected(std::uint32_t id) override { owner_.tunnel_->OnStreamConnected(id); }
        void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
        void OnData(std::uint32_t id, std::vector<std::uint8_t> data) override {
            owner_.tunnel_->OnStreamData(id, std::move(data));
        }
        void OnPacket(std::uint32_t, CVsInetAddress, std::vector<std::uint8_t>) override {}
        void OnSendReady(std::uint32_t id) override { owner_.tunnel_->OnStreamSendReady(id); }
        void OnClosed(std::uint32_t id) override { owner_.tunnel_->OnStreamClosed(id); }
        void OnDetached(std::uint32_t, int) override {}

      private:
        CTavBurrow& owner_;
    };

    NatManagerServices services_;
    StoreSettingsReader storeSettings_;
    const ISettingsReader& settings_;
    const TickClock& clock_;
    CVsTimerQueue& timers_;
    std::unique_ptr<SystemStunNetwork> ownNetwork_;
    IStunNetwork& network_;
    DispatcherNatEvents dispatcherEvents_;
    INatManagerEvents& events_;
    std::unique_ptr<ConnectionServerUdpSockets> ownSockets_;
    IUdpSockets* udp_ = nullptr;
    TunnelManagerProxy tunnelProxy_;
    VsWorkTarget thread_;

    CStunClient stun_;
    std::unique_ptr<WebPageFetcher> webFetcher_;
    bool stopping_ = false;
    CVsString host_;
    AddressList tunnelServers_;
    std::int32_t useBurrow_ = -1;
    std::int32_t forceRtp_ = -1;
    std::uint32_t timerId_ = 0;
    std::uint32_t timerInterval_ = 0;
    std::optional<FirewallType> decided_;
    std::optional<FirewallType> discovered_;
    std::array<UdpSocket, 2> sockets_;
    bool udpReady_ = false;
    std::uint32_t udpFailures_ = 0;
    std::uint32_t portSteps_ = 0;
    CVsInetAddress publicAddress_;
    std::uint32_t bindingLifetime_ = 0;
    std::uint64_t lastPublicAddressNotice_ = 0;
    std::uint64_t lastLookup_ = 0;
    bool looksUpOnTheNet_ = false;
    std::unique_ptr<CVsLookupWorkers> lookupWorkers_;

    StreamSwitch stream_;
    StreamSink streamSink_{*this};
    std::unique_ptr<ConnectionServerTunnelStream> ownStream_;
    std::unique_ptr<BurrowTunnel> tunnel_;
    std::unordered_map<std::uint32_t, std::function<void()>> delays_;
};

}  // namespace ringwell
