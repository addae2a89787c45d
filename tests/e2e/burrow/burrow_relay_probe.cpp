// Drives the phone's NAT manager, with the tunnelled firewall type forced, against a relay: it logs in,
// opens the SIP channel, sends a datagram to the far end through it and waits for the echo; it then waits
// for the relay to come back after a restart, logs in again and repeats. One line on standard output for
// each step; exit status 0 when all were seen.
//   burrow_relay_probe <relay ip:port> <far end ip:port> <own ip> <user> <password> <rounds> [udp|<ip>]
// With "udp" each round waits until the UDP path is confirmed both ways before it sends, and the rounds
// follow one another on the same channel. With an address, the tunnel's host becomes that address after
// the first echo and the client is told that its settings changed, as the SIP side tells it; the next
// round goes through the relay there.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/thread/message_queue.h"
#include "core/thread/timer_queue.h"
#include "core/thread/work_dispatcher.h"
#include "nat/burrow/nat_manager.h"
#include "nat/stun/stun_settings.h"
#include "net/connection_server.h"

namespace ringwell {
namespace {

using Clock = std::chrono::steady_clock;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

struct Probe final : INatManagerEvents {
    CTavBurrow* manager = nullptr;
    CVsInetAddress farEnd;
    int rounds = 1;
    bool waitForUdp = false;
    // Called once, after the first echo.
    std::function<void()> afterFirstEcho;
    int round = 0;
    std::uint16_t channel = 0;
    bool sent = false;
    bool done = false;

    void SetFirewallType(FirewallType type) override {
        Say("FIREWALL " + std::to_string(static_cast<int>(type)));
    }
    void OnBindingLifetime(std::uint32_t) override {}
    void OnPublicAddressChanged() override {}
    void AppendDiagnosticText(const CVsString& text) override { Say("TEXT " + text.str()); }
    void OnFirewallNotTunnelled() override {}
    void OnSipChannelOpened(std::uint16_t id) override {
        Say("SIP-CHANNEL " + std::to_string(id));
        channel = id;
        if (id == 0) manager->OpenSipChannel();
    }
    void OnRtpChannelOpened(LineId, std::uint16_t) override {}
    void OnBurrowState(std::uint32_t state) override { Say("STATE " + std::to_string(state)); }
    void OnBurrowLoggedIn(std::uint32_t value, bool fresh) override {
        Say("LOGGED-IN " + std::to_string(value) + (fresh ? " fresh" : ""));
        channel = 0;
        sent = false;
        // As the SIP side does: a new login asks for the SIP channel.
        manager->OpenSipChannel();
    }
    void OnSipChannelData(Ipv4Address address, std::uint16_t port, CVsBuffer datagram) override {
        const std::string text(reinterpret_cast<const char*>(datagram.data()), datagram.size());
        if (address.value != farEnd.GetAddress() || port != farEnd.GetPort()) return;
        if (text != "ping " + std::to_string(round)) return;
        Say("ECHO " + std::to_string(round) + (manager->GetTunnel().IsUdpUp() ? " udp" : " tcp"));
        sent = false;
        // Over TCP the next round waits for the relay's restart and the channel of the new login; on the
        // UDP path it goes out on the same channel at once.
        if (!waitForUdp) channel = 0;
        if (++round >= rounds) done = true;
        if (round == 1 && afterFirstEcho) std::exchange(afterFirstEcho, nullptr)();
    }
    void OnRtpChannelData(std::uint16_t, LineId, Ipv4Address, std::uint16_t, CVsBuffer) override {}
    void OnVeilcryptIdentity(const CVsString&) override {}
    void OnVeilcryptMessage(const CVsString&, const Guid&, std::uint32_t, const CVsString&,
                            const CVsString&) override {}

    // Sends this round's ping once the channel is open (and the UDP path, when asked for).
    void MaybeSend() {
        const BurrowTunnel& tunnel = manager->GetTunnel();
        if (sent || done || channel == 0 || tunnel.GetState() != BurrowState::LoggedIn) return;
        if (waitForUdp && !(tunnel.IsUdpUp() && tunnel.IsUdpDown())) return;
        const std::string text = "ping " + std::to_string(round);
        auto datagram = CVsBuffer::CopyOf(std::as_bytes(std::span(text.data(), text.size())));
        manager->SendChannelData(channel, Ipv4Address{farEnd.GetAddress()}, farEnd.GetPort(),
                                 std::move(*datagram));
        sent = true;
        Say("SENT " + std::to_string(round));
    }
};

class Settings final : public ISettingsReader {
  public:
    CVsString GetSetting(std::string_view key, std::string_view def) const override {
        if (key == kBurrowHostKey) return CVsString(host);
        if (key == kBurrowUsernameKey) return CVsString(user);
        return CVsString(def);
    }
    std::int32_t GetSettingInt(std::string_view key, std::int32_t def) const override {
        // Calls go through the tunnel whatever the path looks like.
        if (key == kForceFirewallTypeKey) return static_cast<std::int32_t>(FirewallType::BurrowWithRtp);
        return def;
    }
    std::string user;
    std::string host;
};

// No STUN server: the forced type is all that detection reports.
class NoStunNetwork final : public IStunNetwork {
  public:
    explicit NoStunNetwork(CVsInetAddress own) : own_(std::move(own)) {}
    void LookupServers(const StunServerNames&, StunServersFound found) override { found({}); }
    AddressList OwnHostAddresses() override { return {own_}; }

  private:
    CVsInetAddress own_;
};

int Run(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(
            stderr,
            "usage: %s <relay ip:port> <far end ip:port> <own ip> <user> <password> <rounds> [udp|<ip>]\n",
            argv[0]);
        return 2;
    }
    const CVsInetAddress relay(argv[1], CTavBurrow::kTunnelPort);
    const CVsInetAddress own(argv[3], 0);
    Probe probe;
    probe.farEnd = CVsInetAddress(argv[2], 5060);
    probe.rounds = std::stoi(argv[6]);
    probe.waitForUdp = argc > 7 && std::strcmp(argv[7], "udp") == 0;
    Settings settings;
    settings.user = argv[4];
    settings.host = relay.ToNumericString(false).str();
    const std::string password = argv[5];
    NoStunNetwork network(own);

    CVsConnectionServer server;
    if (!server.Start()) return 3;
    auto timers = MakeComponent<CVsTimerQueue>();
    const auto timerThread = timers->Start(10, kNormalPriority);
    if (!timerThread) return 3;
    const auto& queue = CVsMessageQueue::ForCurrentThread();
    const auto where = VsWorkTarget::ForQueue(queue);

    NatManagerServices services;
    services.settings = &settings;
    services.timers = timers.get();
    services.network = &network;
    services.events = &probe;
    services.connectionServer = &server;
    services.localAddress = [own] { return own; };
    // The host is the relay's address; its port is the tunnel's own unless the first argument gave one.
    services.lookupTunnelServers = [relay](const CVsString& host) {
        CVsInetAddress found(host.view(), CTavBurrow::kTunnelPort);
        if (found.GetAddress() == relay.GetAddress()) found.SetPort(relay.GetPort());
        return AddressList{found};
    };
    services.burrowPassword = [password] { return CVsString(password); };
    auto manager = MakeComponent<CTavBurrow>(std::move(services));
    probe.manager = manager.get();
    if (argc > 7 && !probe.waitForUdp) {
        const std::string moved = argv[7];
        probe.afterFirstEcho = [&settings, &manager, moved] {
            settings.host = moved;
            Say("MOVED " + moved);
            manager->LookupBurrowServer();
        };
    }
    manager->RegisterAll(where);
    manager->OnStart(1);
    manager->OnStart(2);
    manager->RestartNatDetection();

    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (!probe.done && Clock::now() < deadline) {
        ThreadMessage message;
        if (queue->WaitForWork(message, Clock::now() + std::chrono::milliseconds(50)))
            CVsWorkDispatcher::ExecuteWork(message);
        probe.MaybeSend();
    }
    manager->OnStop(5);
    // What the stop queued, the farewell's hand-over included, runs before the server ends.
    for (ThreadMessage message; queue->TryGet(message);) CVsWorkDispatcher::ExecuteWork(message);
    manager->UnregisterAll();
    timers->Stop(timerThread);
    server.Stop();
    Say(probe.done ? "DONE" : "TIMEOUT");
    return probe.done ? 0 : 1;
}

}  // namespace
}  // namespace ringwell

int main(int argc, char** argv) { return ringwell::Run(argc, argv); }
