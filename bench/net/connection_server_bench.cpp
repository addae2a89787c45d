// UDP round trips through the connection server, beside a bare poll loop that echoes the same datagrams:
// the server should reach at least a third of the bare loop's rate, and sleep when idle.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/connection_server.h"
#include "net/socket.h"

namespace ringwell {
namespace {

const CVsInetAddress kLoopback(0x7F000001U, 0);

// The client side of both runs: one blocking socket that sends to each echo port in turn.
struct Client {
    CVsSocket socket;
    Client() { socket.OpenUdp(kLoopback); }
    ~Client() { socket.Close(); }
    bool RoundTrip(const CVsInetAddress& to) {
        char payload[64] = "round trip";
        if (!socket.SendTo(payload, sizeof(payload), to)) return false;
        std::size_t count = 0;
        CVsInetAddress from;
        return socket.RecvFrom(payload, sizeof(payload), count, from) && count == sizeof(payload);
    }
};

// The reference: one thread, one poll over every socket and an eventfd to stop it.
class BareEcho {
  public:
    explicit BareEcho(std::size_t count) {
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        for (std::size_t i = 0; i < count; ++i) {
            CVsSocket s;
            s.OpenUdp(kLoopback);
            CVsInetAddress bound;
            s.GetSockName(bound);
            sockets_.push_back(s);
            addresses_.push_back(bound);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~BareEcho() {
        const std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof(one));
        thread_.join();
        for (auto& s : sockets_) s.Close();
        ::close(stop_);
    }
    const std::vector<CVsInetAddress>& Addresses() const { return addresses_; }

  private:
    void Run() {
        std::vector<pollfd> fds{{stop_, POLLIN, 0}};
        for (auto& s : sockets_) fds.push_back({s.Handle(), POLLIN, 0});
        char buffer[2048];
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) return;
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                sockaddr_in from{};
                socklen_t size = sizeof(from);
                const ssize_t n = ::recvfrom(fds[i].fd, buffer, sizeof(buffer), MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&from), &size);
                if (n > 0)
                    ::sendto(fds[i].fd, buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<sockaddr*>(&from), size);
            }
        }
    }

    int stop_ = -1;
    std::vector<CVsSocket> sockets_;
    std::vector<CVsInetAddress> addresses_;
    std::thread thread_;
};

// A sink that sends every datagram back where it came from, on the server's thread.
class EchoSink final : public IVsConnectionSink {
  public:
    explicit EchoSink(CVsConnectionServer& server) : server_(server) {}
    void OnListening(std::uint32_t) override { Settle(true); }
    void OnConnected(std::uint32_t) override {}
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t, std::vector<std::uint8_t>) override {}
    void OnPacket(std::uint32_t id, CVsInetAddress source, std::vector<std::uint8_t> data) override {
        server_.WriteTo(id, source, std::move(data));
    }
    void OnSendReady(std::uint32_t) override {}
    void OnClosed(std::uint32_t) override { Settle(false); }
    void OnDetached(std::uint32_t, int) override {}
    // Whether the last set-up listens (true) or failed (false).
    bool WaitSettled() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return settled_; });
        settled_ = false;
        return listening_;
    }

  private:
    CVsConnectionServer& server_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool settled_ = false;
    bool listening_ = false;

    void Settle(bool listening) {
        const std::lock_guard lock(mutex_);
        settled_ = true;
        listening_ = listening;
        changed_.notify_all();
    }
};

struct ServerEcho {
    CVsConnectionServer server;
    std::shared_ptr<EchoSink> sink = std::make_shared<EchoSink>(server);
    std::vector<CVsInetAddress> addresses;

    explicit ServerEcho(std::size_t count) {
        server.Start();
        while (addresses.size() < count) {
            // Ports chosen here, so that the client knows where to send; a port taken meanwhile is tried
            // again.
            CVsSocket probe;
            probe.OpenUdp(kLoopback);
            CVsInetAddress bound;
            probe.GetSockName(bound);
            probe.Close();
            server.ListenPackets(server.NewConnectionId(), bound, sink);
            if (sink->WaitSettled()) addresses.push_back(bound);
        }
    }
    ~ServerEcho() { server.Stop(); }
};

void BM_BarePollEcho(benchmark::State& state) {
    BareEcho echo(static_cast<std::size_t>(state.range(0)));
    Client client;
    std::size_t i = 0;
    for (auto _ : state) {
        if (!client.RoundTrip(echo.Addresses()[i++ % echo.Addresses().size()]))
            state.SkipWithError("lost a datagram");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ConnectionServerEcho(benchmark::State& state) {
    ServerEcho echo(static_cast<std::size_t>(state.range(0)));
    Client client;
    std::size_t i = 0;
    for (auto _ : state) {
        if (!client.RoundTrip(echo.addresses[i++ % echo.addresses.size()]))
            state.SkipWithError("lost a datagram");
    }
    state.SetItemsProcessed(state.iterations());
}

// Idle: how often the server thread woke while nothing happened (it should not wake at all).
void BM_ConnectionServerIdle(benchmark::State& state) {
    ServerEcho echo(64);
    std::uint64_t woke = 0;
    for (auto _ : state) {
        const std::uint64_t before = echo.server.Wakeups();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        woke += echo.server.Wakeups() - before;
    }
    state.counters["wakeups"] = static_cast<double>(woke);
}

BENCHMARK(BM_BarePollEcho)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK(BM_ConnectionServerEcho)->Arg(1)->Arg(2)->Arg(8)->Arg(62)->Arg(64)->UseRealTime();
BENCHMARK(BM_ConnectionServerIdle)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
