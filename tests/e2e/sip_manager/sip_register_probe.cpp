// Registers one account with a real registrar through the phone's SIP manager and its real socket, then
// unregisters it: the program prints what the manager reported and ends with 0 when all went through.
//   sip_register_probe <proxy host:port> <user> <password> <domain> [<local port> call <user> | answer]
// With "call" it calls the user once registered and hangs up after the answer; with "answer" it answers
// the first call automatically and waits for the caller to hang up.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "net/connection_server.h"
#include "net/connection_sink.h"
#include "settings/settings_store.h"
#include "sip/manager/call_control.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip/message/sip_addressing.h"
#include "sip_fakes.h"

namespace ringwell::testing {
namespace {

// The connection server's reports, handed to the probe's one thread.
class QueuedSink final : public IVsConnectionSink {
  public:
    using Event = std::function<void(CSipProtocolManager&)>;
    void OnListening(std::uint32_t id) override {
        Push([id](CSipProtocolManager& m) { m.OnListening(id); });
    }
    void OnConnected(std::uint32_t) override {}
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t, std::vector<std::uint8_t>) override {}
    void OnPacket(std::uint32_t id, CVsInetAddress source, std::vector<std::uint8_t> data) override {
        Push([id, source, data = std::move(data)](CSipProtocolManager& m) { m.OnPacket(id, source, data); });
    }
    void OnSendReady(std::uint32_t) override {}
    void OnClosed(std::uint32_t id) override {
        Push([id](CSipProtocolManager& m) { m.OnClosed(id); });
    }
    void OnDetached(std::uint32_t, int) override {}

    // Runs what arrived, waiting at most `wait` for something.
    void RunFor(CSipProtocolManager& manager, std::chrono::milliseconds wait) {
        std::deque<Event> ready;
        {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, wait, [this] { return !events_.empty(); });
            ready.swap(events_);
        }
        for (auto& e : ready) e(manager);
    }

  private:
    void Push(Event e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
        changed_.notify_one();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> events_;
};

class ServerWire final : public ISipWire {
  public:
    ServerWire(CVsConnectionServer& server, std::shared_ptr<IVsConnectionSink> sink)
        : server_(server), sink_(std::move(sink)) {}
    std::uint32_t NewConnectionId() override { return server_.NewConnectionId(); }
    void ListenPackets(std::uint32_t id, const CVsInetAddress& local) override {
        server_.ListenPackets(id, local, sink_);
    }
    void Close(std::uint32_t id, std::uint32_t linger) override { server_.Close(id, linger); }
    void WriteTo(std::uint32_t id, const CVsInetAddress& to, std::vector<std::uint8_t> data) override {
        server_.WriteTo(id, to, std::move(data));
    }

  private:
    CVsConnectionServer& server_;
    std::shared_ptr<IVsConnectionSink> sink_;
};

int Run(const std::string& proxy, const std::string& user, const std::string& password,
        const std::string& domain, std::uint16_t localPort, const std::string& mode,
        const std::string& callee) {
    CSettingsStore store;
    store.SetSetting("general:DisplayName", user, true);
    store.SetSetting("general:Username", user, true);
    store.SetSetting("general:Password", password, true);
    store.SetSetting("general:Domain", domain, true);
    store.SetSetting("general:ProxyServer", proxy, true);
    store.SetSetting("settings:ReregisterProxyInSeconds", "60", true);
    store.SetSetting("codecs:codec1", "g711u", true);
    store.SetSetting("g711u:InternalMagicNumber", "0", true);
    store.SetSetting("g711u:MagicNumber", "0", true);
    store.SetSetting("g711u:RTPMap", "PCMU/8000", true);
    store.SetSetting("g711u:Enabled", "1", true);
    store.SetSetting("g711u:Order", "1", true);
    if (mode == "answer") {
        store.SetSetting("settings:AutoAnswerEnabled", "1", true);
        store.SetSetting("settings:SecondsUntilAutoAnswer", "1", true);
    }
    CVsConnectionServer server;
    if (!server.Start()) return 2;
    auto sink = std::make_shared<QueuedSink>();
    ServerWire wire(server, sink);
    RecordingPeers peers;
    TableResolver resolver;
    const auto start = std::chrono::steady_clock::now();
    auto now = [start] {
        return 1000 + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count());
    };
    CSipProtocolManager manager(
        SipManagerDeps{.wire = wire,
                       .peers = peers,
                       .resolver = resolver,
                       .store = store,
                       .clock = now,
                       .localAddress = [localPort] { return CVsInetAddress(0x7F000001, localPort); },
                       .natAddress = [] { return CVsInetAddress(); }});
    manager.Start();
    manager.Registrar().AllowStartup();
    manager.SetFirewallType(0);
    auto runUntil = [&](std::string_view event, int seconds) {
        std::uint64_t nextTick = now();
        const std::uint64_t end = now() + static_cast<std::uint64_t>(seconds) * 1000;
        while (now() < end) {
            sink->RunFor(manager, std::chrono::milliseconds(50));
            if (now() >= nextTick) {
                manager.OnTimer();
                nextTick += 250;
            }
            if (peers.Saw(event)) return true;
        }
        return false;
    };
    const bool registered = runUntil("ui.account 0 2", 15);
    std::printf("registered: %s\n", registered ? "yes" : "no");
    bool called = true;
    if (registered && mode == "call") {
        manager.Calls().SelectLine(LineId(1));
        manager.Calls().PlaceCall(LineId(1), callee, 0, "");
        manager.Calls().OnLineAlerting(LineId(1), 40000, 40000);
        manager.Calls().OnLineAnnouncementDone(LineId(1));
        called = runUntil("codec.start 1", 15);
        std::printf("connected: %s\n", called ? "yes" : "no");
        if (called) {
            manager.Calls().HangUp(LineId(1));
            called = runUntil("ui.end 1", 10);
            std::printf("hung up: %s\n", called ? "yes" : "no");
        }
    } else if (registered && mode == "answer") {
        std::puts("ready");
        std::fflush(stdout);
        // The line that rings is the highest free one; its media ports are reported as soon as it rings.
        const std::uint64_t end = now() + 30000;
        bool rang = false;
        while (now() < end && !peers.Saw("ui.end 2")) {
            runUntil("ui.end 2", 1);
            if (!rang && manager.Calls().FindLine(LineId(2)) != nullptr) {
                rang = true;
                manager.Calls().OnLineAlerting(LineId(2), 40010, 40010);
            }
        }
        called = peers.Saw("codec.start 2") && peers.Saw("ui.end 2");
        std::printf("answered and ended: %s\n", called ? "yes" : "no");
    }
    manager.Transport().SetClosing(true);
    manager.Registrar().BeginClosing();
    const bool closed = registered && runUntil("ui.closed", 15);
    std::printf("unregistered: %s\n", closed ? "yes" : "no");
    if (!registered || !closed || !called) std::fputs(peers.diagnostics.c_str(), stdout);
    manager.Stop();
    server.Stop();
    return registered && closed && called ? 0 : 1;
}

}  // namespace
}  // namespace ringwell::testing

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7 && argc != 8) {
        std::fputs(
            "usage: sip_register_probe <proxy> <user> <password> <domain> [<port> call <user> | <port> "
            "answer]\n",
            stderr);
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(argc > 5 ? std::stoi(argv[5]) : 5062);
    return ringwell::testing::Run(argv[1], argv[2], argv[3], argv[4], port, argc > 6 ? argv[6] : "",
                                  argc > 7 ? argv[7] : "");
}
