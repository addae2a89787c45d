#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/connection_server.h"
#include "net/socket.h"
#include "test_sink.h"

namespace ringwell {
namespace {

using test::RecordingSink;
using test::SinkEvent;

const CVsInetAddress kLoopback(0x7F000001U, 0);

CVsInetAddress Loopback(std::uint16_t port) { return CVsInetAddress(0x7F000001U, port); }

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    std::uint32_t x = seed;
    for (auto& b : out) {
        x = x * 1103515245U + 12345U;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

// A port on loopback that nothing listens on right now.
std::uint16_t FreePort(bool datagram) {
    CVsSocket s;
    EXPECT_TRUE(s.OpenUdp(kLoopback) || true);
    s.Close();
    EXPECT_TRUE(datagram ? s.OpenUdp(kLoopback) : (s.Create(false) && s.Bind(kLoopback)));
    CVsInetAddress bound;
    s.GetSockName(bound);
    s.Close();
    return bound.GetPort();
}

class ConnectionServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Start(3)); }
    void TearDown() override { server.Stop(); }

    // Opens a datagram connection and waits until it listens; its port comes back.
    std::uint16_t Listen(std::uint32_t id, std::uint16_t port = 0) {
        server.ListenPackets(id, Loopback(port), sink);
        EXPECT_TRUE(sink->WaitUntil([&](const std::vector<SinkEvent>& e) {
            return RecordingSink::Count(e, "listening", id) + RecordingSink::Count(e, "closed", id) > 0;
        }));
        return port;
    }

    CVsConnectionServer server;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(ConnectionServerTest, DatagramsInAndOut) {
    const std::uint16_t port = FreePort(true);
    const std::uint32_t id = server.NewConnectionId();
    EXPECT_EQ(id, 1U);
    Listen(id, port);
    ASSERT_EQ(sink->Count("listening", id), 1U);

    CVsSocket peer;
    ASSERT_TRUE(peer.OpenUdp(kLoopback));
    CVsInetAddress peerAddress;
    peer.GetSockName(peerAddress);
    const auto hello = Pattern(100, 1);
    ASSERT_TRUE(peer.SendTo(hello.data(), hello.size(), Loopback(port)));
    ASSERT_TRUE(sink->WaitFor("packet", id));
    const SinkEvent packet = sink->Events().back();
    EXPECT_EQ(packet.data, hello);
    EXPECT_TRUE(packet.address.Equals(peerAddress));

    // A datagram that cannot be sent is dropped; the socket stays and goes on receiving.
    server.WriteTo(id, CVsInetAddress(0xFFFFFFFFU, 9), Pattern(10, 2));
    server.WriteTo(id, peerAddress, Pattern(20, 3));
    ASSERT_EQ(peer.WaitReadable(10000), 1);
    std::uint8_t back[64];
    std::size_t count = 0;
    CVsInetAddress from;
    ASSERT_TRUE(peer.RecvFrom(back, sizeof(back), count, from));
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + count), Pattern(20, 3));
    ASSERT_TRUE(peer.SendTo(hello.data(), hello.size(), Loopback(port)));
    ASSERT_TRUE(sink->WaitFor("packet", id, 2));
    EXPECT_EQ(sink->Count("closed", id), 0U);

    // An ICMP port-unreachable for an earlier datagram does not end the socket either.
    server.WriteTo(id, Loopback(FreePort(true)), Pattern(5, 4));
    ASSERT_TRUE(peer.SendTo(hello.data(), hello.size(), Loopback(port)));
    ASSERT_TRUE(sink->WaitFor("packet", id, 3));
    EXPECT_EQ(sink->Count("closed", id), 0U);

    server.Close(id, 2000);
    ASSERT_TRUE(sink->WaitFor("closed", id));
    peer.Close();
}

TEST_F(ConnectionServerTest, DatagramPortClosedAndBoundAgainKeepsReceiving) {
    const std::uint16_t port = FreePort(true);
    CVsSocket peer;
    ASSERT_TRUE(peer.OpenUdp(kLoopback));
    for (int round = 0; round < 200; ++round) {
        const std::uint32_t id = server.NewConnectionId();
        Listen(id, port);
        // Each bind of the same port succeeds: the old socket was closed before OnClosed reported it.
        ASSERT_EQ(sink->Count("listening", id), 1U) << "round " << round;
        const std::uint8_t byte = static_cast<std::uint8_t>(round);
        ASSERT_TRUE(peer.SendTo(&byte, 1, Loopback(port)));
        ASSERT_TRUE(sink->WaitFor("packet", id)) << "round " << round;
        server.Close(id, 0);
        ASSERT_TRUE(sink->WaitFor("closed", id));
    }
    peer.Close();
}

TEST_F(ConnectionServerTest, BindFailureAndDiscardedRequests) {
    CVsSocket holder;
    ASSERT_TRUE(holder.OpenUdp(kLoopback));
    CVsInetAddress taken;
    holder.GetSockName(taken);
    const std::uint32_t id = server.NewConnectionId();
    server.ListenPackets(id, taken, sink);
    ASSERT_TRUE(sink->WaitFor("closed", id));
    EXPECT_EQ(sink->Count("listening", id), 0U);
    holder.Close();

    // Id 0, unknown ids and empty writes reach nobody; a marker request shows they were all handled.
    server.ListenPackets(0, kLoopback, sink);
    const std::uint32_t unknown = 999;
    server.Close(unknown, 0);
    server.Write(unknown, Pattern(3, 1));
    server.Detach(unknown);
    server.CheckSendReady(unknown);
    server.WriteTo(unknown, kLoopback, Pattern(3, 1));
    const std::uint32_t marker = server.NewConnectionId();
    Listen(marker);
    for (const auto& e : sink->Events()) EXPECT_TRUE(e.id == id || e.id == marker) << e.kind << " " << e.id;
    // A datagram connection can always send.
    server.CheckSendReady(marker);
    ASSERT_TRUE(sink->WaitFor("sendready", marker));
}

TEST_F(ConnectionServerTest, RefusedConnectGivesOnlyOnClosed) {
    const std::uint32_t id = server.NewConnectionId();
    server.Connect(id, Loopback(FreePort(false)), sink);
    ASSERT_TRUE(sink->WaitFor("closed", id));
    EXPECT_EQ(sink->Count("connected", id), 0U);
    // No sink: nothing is posted and nothing is heard.
    server.Connect(server.NewConnectionId(), Loopback(1), nullptr);
}

// A plain listening socket of the test's own, with a small receive window so that a writer fills it.
struct SlowPeer {
    CVsSocket listener;
    CVsSocket connection;
    std::uint16_t port = 0;

    SlowPeer() {
        EXPECT_TRUE(listener.Create(false));
        listener.SetOptionInt(SOL_SOCKET, SO_RCVBUF, 4096);
        EXPECT_TRUE(listener.Bind(kLoopback));
        EXPECT_TRUE(listener.Listen(1));
        CVsInetAddress bound;
        listener.GetSockName(bound);
        port = bound.GetPort();
    }
    ~SlowPeer() {
        connection.Close();
        listener.Close();
    }
    bool Accept() {
        CVsInetAddress peer;
        return listener.Accept(connection, peer);
    }
    std::vector<std::uint8_t> ReadAll(std::size_t total) {
        std::vector<std::uint8_t> got;
        std::uint8_t piece[1000];
        while (got.size() < total) {
            std::size_t count = 0;
            if (connection.WaitReadable(10000) != 1 || !connection.Recv(piece, sizeof(piece), count) ||
                count == 0)
                break;
            got.insert(got.end(), piece, piece + count);
        }
        return got;
    }
};

TEST_F(ConnectionServerTest, StreamWritesReachASlowReaderIntact) {
    SlowPeer peer;
    const std::uint32_t id = server.NewConnectionId();
    server.Connect(id, Loopback(peer.port), sink);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitFor("connected", id));

    // Far more than the socket takes at once: the rest waits in the buffer and goes out as the reader reads.
    const auto sent = Pattern(400000, 7);
    server.Write(id, sent);
    server.CheckSendReady(id);
    const auto received = peer.ReadAll(sent.size());
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    ASSERT_TRUE(sink->WaitFor("sendready", id));

    // The other way, and the peer's close ends the connection instead of spinning.
    const auto reply = Pattern(300000, 8);
    ASSERT_TRUE(peer.connection.SendAll(reply.data(), reply.size()));
    peer.connection.Shutdown(SHUT_WR);
    ASSERT_TRUE(sink->WaitFor("closed", id));
    EXPECT_TRUE(sink->DataOf(id) == reply);
}

TEST_F(ConnectionServerTest, ListenAcceptAndTalkBothSidesServed) {
    const std::uint32_t listenId = server.NewConnectionId();
    const std::uint16_t port = FreePort(false);
    server.Listen(listenId, Loopback(port), sink);
    ASSERT_TRUE(sink->WaitFor("listening", listenId));
    const std::uint32_t clientId = server.NewConnectionId();
    server.Connect(clientId, Loopback(port), sink);
    ASSERT_TRUE(sink->WaitFor("connected", clientId));
    ASSERT_TRUE(sink->WaitUntil([&](const std::vector<SinkEvent>& e) {
        for (const auto& x : e)
            if (x.kind == "accepted" && x.other == listenId) return true;
        return false;
    }));
    std::uint32_t acceptedId = 0;
    for (const auto& e : sink->Events())
        if (e.kind == "accepted") {
            acceptedId = e.id;
            EXPECT_EQ(e.socket, -1);
            EXPECT_EQ(e.address.GetAddress(), 0x7F000001U);
        }
    ASSERT_NE(acceptedId, 0U);
    server.Write(clientId, Pattern(5000, 1));
    server.Write(acceptedId, Pattern(6000, 2));
    ASSERT_TRUE(sink->WaitUntil([&](const std::vector<SinkEvent>& e) {
        std::size_t a = 0, b = 0;
        for (const auto& x : e) {
            if (x.kind == "data" && x.id == acceptedId) a += x.data.size();
            if (x.kind == "data" && x.id == clientId) b += x.data.size();
        }
        return a == 5000 && b == 6000;
    }));
    EXPECT_TRUE(sink->DataOf(acceptedId) == Pattern(5000, 1));
    EXPECT_TRUE(sink->DataOf(clientId) == Pattern(6000, 2));

    // The listener's own close is a plain close.
    server.Close(listenId, 0);
    ASSERT_TRUE(sink->WaitFor("closed", listenId));
    server.Close(clientId, 1000);
    ASSERT_TRUE(sink->WaitFor("closed", acceptedId));  // the peer sees the close
}

TEST_F(ConnectionServerTest, RawAcceptHandsOverABlockingSocket) {
    const std::uint32_t listenId = server.NewConnectionId();
    const std::uint16_t port = FreePort(false);
    server.Listen(listenId, Loopback(port), sink, true);
    ASSERT_TRUE(sink->WaitFor("listening", listenId));
    CVsSocket client;
    ASSERT_TRUE(client.OpenConnected(Loopback(port)));
    ASSERT_TRUE(sink->WaitFor("accepted", 0));
    const SinkEvent accepted = sink->Events().back();
    EXPECT_EQ(accepted.other, listenId);
    ASSERT_GE(accepted.socket, 0);
    EXPECT_EQ(::fcntl(accepted.socket, F_GETFL) & O_NONBLOCK, 0);
    CVsSocket owned(accepted.socket);
    ASSERT_TRUE(client.SendAll("ping", 4));
    char got[4];
    std::size_t count = 0;
    ASSERT_TRUE(owned.RecvAll(got, 4, count));
    EXPECT_EQ(count, 4U);
    owned.Close();
    client.Close();
}

TEST_F(ConnectionServerTest, DetachReportsCloseThenHandsOverTheSocket) {
    SlowPeer peer;
    const std::uint32_t id = server.NewConnectionId();
    server.Connect(id, Loopback(peer.port), sink);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitFor("connected", id));
    server.Detach(id);
    ASSERT_TRUE(sink->WaitFor("detached", id));
    const auto events = sink->Events();
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events[events.size() - 2].kind, "closed");
    CVsSocket handed(events.back().socket);
    EXPECT_EQ(::fcntl(handed.Handle(), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_TRUE(handed.SendAll("x", 1));
    std::uint8_t byte = 0;
    std::size_t count = 0;
    ASSERT_TRUE(peer.connection.RecvAll(&byte, 1, count));
    EXPECT_EQ(byte, 'x');
    handed.Close();
}

TEST_F(ConnectionServerTest, SendReadyOnceUntilBytesGoOutAgain) {
    SlowPeer peer;
    const std::uint32_t id = server.NewConnectionId();
    server.Connect(id, Loopback(peer.port), sink);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitFor("connected", id));
    server.CheckSendReady(id);
    server.CheckSendReady(id);
    server.Write(id, Pattern(10, 1));
    server.CheckSendReady(id);
    server.Close(id, 0);
    ASSERT_TRUE(sink->WaitFor("closed", id));
    EXPECT_EQ(sink->Count("sendready", id), 2U);
}

// A connect that the peer cannot take yet (its accept queue is full, so the SYN is dropped and sent again a
// second later) is reported when it completes although a WRITE and a CHECK_SEND_READY came meanwhile, and
// what was written then goes out.
TEST_F(ConnectionServerTest, WritesDuringAPendingConnectKeepItsReport) {
    CVsSocket listener;
    ASSERT_TRUE(listener.Create(false));
    ASSERT_TRUE(listener.Bind(kLoopback));
    ASSERT_TRUE(listener.Listen(0));  // one waiting connection fills the queue
    CVsInetAddress bound;
    listener.GetSockName(bound);
    CVsSocket first;
    ASSERT_TRUE(first.Create(false));
    ASSERT_TRUE(first.Connect(Loopback(bound.GetPort())));
    ASSERT_EQ(listener.WaitReadable(10000), 1);

    const std::uint32_t id = server.NewConnectionId();
    server.Connect(id, Loopback(bound.GetPort()), sink);
    const auto sent = Pattern(1000, 3);
    server.Write(id, sent);
    server.CheckSendReady(id);
    // Requests are handled in order: once this one is answered, the three above were handled.
    Listen(server.NewConnectionId());
    EXPECT_EQ(sink->Count("connected", id), 0U) << "the connect should still wait";

    CVsSocket taken;
    CVsSocket second;
    CVsInetAddress peer;
    ASSERT_TRUE(listener.Accept(taken, peer));  // room for the connect when its SYN comes again
    ASSERT_TRUE(sink->WaitFor("connected", id));
    ASSERT_TRUE(listener.Accept(second, peer));
    std::vector<std::uint8_t> received(sent.size());
    std::size_t count = 0;
    ASSERT_TRUE(second.RecvAll(received.data(), received.size(), count));
    EXPECT_EQ(count, sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(sink->WaitFor("sendready", id));
    second.Close();
    taken.Close();
    first.Close();
    listener.Close();
}

// Takes every descriptor that the process may still open, for as long as it lives.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted() {
        if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
        // The limit comes down to the descriptors in use, so that only a few are left to take.
        int highest = STDERR_FILENO;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(highest) + 1;
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return;
        lowered_ = true;
        for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) held_.push_back(fd);
        full_ = errno == EMFILE;
    }
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;
    ~DescriptorsExhausted() {
        for (const int fd : held_) ::close(fd);
        if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    [[nodiscard]] bool Full() const { return full_; }

  private:
    rlimit saved_{};
    bool lowered_ = false;
    bool full_ = false;
    std::vector<int> held_;
};

// Out of descriptors, a pending connection cannot be accepted and keeps its listener readable: the thread
// leaves the listener alone for a while rather than waking for it again and again, and takes the connection
// once descriptors are free.
TEST_F(ConnectionServerTest, AnAcceptThatFailsForWantOfDescriptorsDoesNotSpin) {
    const std::uint32_t listenId = server.NewConnectionId();
    const std::uint16_t port = FreePort(false);
    server.Listen(listenId, Loopback(port), sink);
    ASSERT_TRUE(sink->WaitFor("listening", listenId));
    const auto accepted = [&](const std::vector<SinkEvent>& events) {
        return std::any_of(events.begin(), events.end(),
                           [&](const SinkEvent& e) { return e.kind == "accepted" && e.other == listenId; });
    };
    CVsSocket client;
    ASSERT_TRUE(client.Create(false));
    {
        const DescriptorsExhausted exhausted;
        ASSERT_TRUE(exhausted.Full());
        const std::uint64_t before = server.Wakeups();
        ASSERT_TRUE(client.Connect(Loopback(port)));
        // A thread that woke for the listener at every turn would count thousands of wake-ups here.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(server.Wakeups() - before, 3U);
        EXPECT_FALSE(accepted(sink->Events()));
    }
    EXPECT_TRUE(sink->WaitUntil(accepted));
    client.Close();
}

TEST_F(ConnectionServerTest, EveryReadySocketIsServedAcrossMonitors) {
    constexpr int kSockets = 70;  // more than one monitor holds
    std::vector<std::uint32_t> ids;
    std::vector<CVsInetAddress> addresses;
    for (int i = 0; i < kSockets; ++i) {
        const std::uint32_t id = server.NewConnectionId();
        const std::uint16_t port = FreePort(true);
        Listen(id, port);
        ASSERT_EQ(sink->Count("listening", id), 1U);
        ids.push_back(id);
        addresses.push_back(Loopback(port));
    }
    EXPECT_EQ(server.MonitorCount(), 2U);
    CVsSocket peer;
    ASSERT_TRUE(peer.OpenUdp(kLoopback));
    for (int round = 0; round < 3; ++round)
        for (const auto& address : addresses) ASSERT_TRUE(peer.SendTo("abc", 3, address));
    for (const std::uint32_t id : ids) ASSERT_TRUE(sink->WaitFor("packet", id, 3)) << id;
    peer.Close();
}

TEST_F(ConnectionServerTest, AdoptedSocketsAndConnectedDatagrams) {
    // An adopted connected socket: the first writability brings OnSendReady, then data flows both ways.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const std::uint32_t adopted = server.NewConnectionId();
    server.WaitData(fds[0], adopted, sink);
    ASSERT_TRUE(sink->WaitFor("sendready", adopted));
    ASSERT_EQ(::write(fds[1], "hello", 5), 5);
    ASSERT_TRUE(sink->WaitFor("data", adopted));
    server.Write(adopted, {'o', 'k'});
    char got[2] = {};
    ASSERT_EQ(::read(fds[1], got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    ::close(fds[1]);
    ASSERT_TRUE(sink->WaitFor("closed", adopted));
    EXPECT_TRUE(sink->DataOf(adopted) == std::vector<std::uint8_t>({'h', 'e', 'l', 'l', 'o'}));

    // A connected datagram socket: Write sends one datagram to its peer.
    CVsSocket peer;
    ASSERT_TRUE(peer.OpenUdp(kLoopback));
    CVsInetAddress peerAddress;
    peer.GetSockName(peerAddress);
    const std::uint32_t connected = server.NewConnectionId();
    server.ConnectPackets(connected, kLoopback, sink, peerAddress);
    ASSERT_TRUE(sink->WaitFor("listening", connected));
    server.Write(connected, Pattern(30, 9));
    ASSERT_EQ(peer.WaitReadable(10000), 1);
    std::uint8_t buffer[64];
    std::size_t count = 0;
    CVsInetAddress from;
    ASSERT_TRUE(peer.RecvFrom(buffer, sizeof(buffer), count, from));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + count), Pattern(30, 9));
    ASSERT_TRUE(peer.SendTo("back", 4, from));
    ASSERT_TRUE(sink->WaitFor("packet", connected));
    server.Close(connected, 0);
    ASSERT_TRUE(sink->WaitFor("closed", connected));
    peer.Close();
}

TEST(ConnectionServer, StopClosesEverythingAndLaterRequestsFailAtOnce) {
    auto sink = std::make_shared<RecordingSink>();
    CVsConnectionServer server;
    ASSERT_TRUE(server.Start());
    const std::uint32_t udp = server.NewConnectionId();
    server.ListenPackets(udp, kLoopback, sink);
    SlowPeer peer;
    const std::uint32_t tcp = server.NewConnectionId();
    server.Connect(tcp, Loopback(peer.port), sink);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitFor("connected", tcp));
    ASSERT_TRUE(sink->WaitFor("listening", udp));
    server.Stop();
    EXPECT_EQ(sink->Count("closed", udp), 1U);
    EXPECT_EQ(sink->Count("closed", tcp), 1U);
    EXPECT_FALSE(server.IsRunning());

    // After the stop a request ends on the calling thread; WaitData closes the socket it was given.
    const std::uint32_t late = server.NewConnectionId();
    server.ListenPackets(late, kLoopback, sink);
    EXPECT_EQ(sink->Count("closed", late), 1U);
    CVsSocket adopted;
    ASSERT_TRUE(adopted.Create(true));
    const int handle = adopted.Handle();
    server.WaitData(handle, server.NewConnectionId(), sink);
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1);

    // A stopped server starts again.
    ASSERT_TRUE(server.Start());
    const std::uint32_t again = server.NewConnectionId();
    server.ListenPackets(again, kLoopback, sink);
    ASSERT_TRUE(sink->WaitFor("listening", again));
    server.Stop();
}

TEST(ConnectionServer, IdleServerSleeps) {
    CVsConnectionServer server;
    ASSERT_TRUE(server.Start());
    auto sink = std::make_shared<RecordingSink>();
    const std::uint32_t id = server.NewConnectionId();
    server.ListenPackets(id, kLoopback, sink);
    ASSERT_TRUE(sink->WaitFor("listening", id));
    const std::uint64_t before = server.Wakeups();
    // Nothing to do: the thread stays asleep however long it is left (a wake would show in the count).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Wakeups(), before);
    server.Stop();
}

}  // namespace
}  // namespace ringwell
