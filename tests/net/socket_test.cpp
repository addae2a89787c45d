#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "net/socket.h"
#include "net/socket_closer.h"

namespace ringwell {
namespace {

const CVsInetAddress kLoopback(0x7F000001U, 0);

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Socket, OwnershipAndEmptyWrappers) {
    CVsSocket empty;
    EXPECT_TRUE(empty.Close());  // nothing held: nothing to report
    std::size_t count = 9;
    EXPECT_FALSE(empty.Recv(nullptr, 4, count));
    EXPECT_EQ(count, 0U);
    EXPECT_FALSE(empty.SetBlocking(false));

    int handle = -1;
    {
        CVsSocket s;
        ASSERT_TRUE(s.Create(true));
        handle = s.Handle();
        EXPECT_NE(::fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
        ASSERT_TRUE(s.Create(false));  // the old socket is closed first
        EXPECT_TRUE(s.IsStream());
        EXPECT_TRUE(s.Handle() == handle || !IsOpen(handle));
        handle = s.Handle();
    }
    EXPECT_TRUE(IsOpen(handle));  // the wrapper's end leaves the socket open
    CVsSocket(handle).Close();
}

TEST(Socket, FailuresReportTheSystemError) {
    CVsSocket holder;
    ASSERT_TRUE(holder.OpenUdp(kLoopback));
    CVsInetAddress taken;
    ASSERT_TRUE(holder.GetSockName(taken));
    CVsSocket second;
    EXPECT_FALSE(second.OpenUdp(taken));
    EXPECT_FALSE(second.IsOpen());  // a failed step leaves the wrapper empty
    EXPECT_EQ(VsGetLastSocketError(), static_cast<std::uint32_t>(EADDRINUSE));
    CVsSocket listener;
    ASSERT_TRUE(listener.OpenListener(kLoopback));
    CVsInetAddress listening;
    listener.GetSockName(listening);
    listener.Close();
    CVsSocket connect;
    EXPECT_FALSE(connect.OpenConnected(listening));
    EXPECT_FALSE(connect.IsOpen());
    EXPECT_EQ(VsGetLastSocketError(), static_cast<std::uint32_t>(ECONNREFUSED));
    holder.Close();
}

TEST(Socket, DatagramEdges) {
    CVsSocket a;
    CVsSocket closedPeer;
    ASSERT_TRUE(a.OpenUdp(kLoopback));
    ASSERT_TRUE(closedPeer.OpenUdp(kLoopback));
    CVsInetAddress gone;
    closedPeer.GetSockName(gone);
    closedPeer.Close();
    ASSERT_TRUE(a.Connect(gone));
    ASSERT_TRUE(a.SendTo("x", 1, gone));
    // The port-unreachable comes back on the next call: a quiet success with nothing read.
    ASSERT_EQ(a.WaitReadable(5000), 1);
    char buffer[8];
    std::size_t count = 5;
    CVsInetAddress from;
    EXPECT_TRUE(a.RecvFrom(buffer, sizeof(buffer), count, from));
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(a.WaitReadable(0), 0);
    EXPECT_TRUE(a.IsDatagram());
    EXPECT_GT(a.GetMaxMessageSize(), 1500);
    a.Close();
}

TEST(Socket, FullSendBufferIsNoFailure) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    CVsSocket writer(fds[0]);
    ASSERT_TRUE(writer.SetBlocking(false));
    std::vector<char> block(65536, 'z');
    std::size_t count = 1;
    for (int i = 0; i < 100 && count != 0; ++i) ASSERT_TRUE(writer.Send(block.data(), block.size(), count));
    EXPECT_EQ(count, 0U);
    // A peer that has gone gives an error, not a signal that ends the process.
    ::close(fds[1]);
    EXPECT_FALSE(writer.Send(block.data(), 10, count));
    EXPECT_EQ(VsGetLastSocketError(), static_cast<std::uint32_t>(EPIPE));
    writer.Close();
}

// A connected pair over loopback TCP whose reader never reads, so the writer's data stays unsent.
struct StuckPair {
    CVsSocket writer;
    CVsSocket reader;
    StuckPair() {
        CVsSocket listener;
        EXPECT_TRUE(listener.Create(false));
        listener.SetOptionInt(SOL_SOCKET, SO_RCVBUF, 2048);
        EXPECT_TRUE(listener.Bind(kLoopback) && listener.Listen(1));
        CVsInetAddress address;
        listener.GetSockName(address);
        EXPECT_TRUE(writer.OpenConnected(address));
        CVsInetAddress peer;
        EXPECT_TRUE(listener.Accept(reader, peer));
        listener.Close();
        writer.SetBlocking(false);
        std::vector<char> block(65536, 'q');
        std::size_t count = 1;
        while (count != 0) writer.Send(block.data(), block.size(), count);
    }
};

TEST(SocketCloser, ADeadPeerHoldsUpNoOtherClose) {
    CVsSocketCloser closer;
    ASSERT_TRUE(closer.Start());
    StuckPair stuck;
    CVsSocket quick;
    CVsSocket quickPeer;
    {
        CVsSocket listener;
        ASSERT_TRUE(listener.OpenListener(kLoopback));
        CVsInetAddress address;
        listener.GetSockName(address);
        ASSERT_TRUE(quick.OpenConnected(address));
        CVsInetAddress peer;
        ASSERT_TRUE(listener.Accept(quickPeer, peer));
        listener.Close();
    }
    // A minute of linger for a peer that never reads, then an ordinary close behind it.
    closer.Queue(stuck.writer.Handle(), 60000);
    closer.Queue(quick.Handle(), 5000);
    char byte = 0;
    std::size_t count = 1;
    ASSERT_EQ(quickPeer.WaitReadable(10000), 1);
    ASSERT_TRUE(quickPeer.Recv(&byte, 1, count));
    EXPECT_EQ(count, 0U);  // the second socket was closed while the first still lingers
    EXPECT_GE(closer.Pending(), 1U);

    // The lingering socket ends when its peer closes too.
    stuck.reader.Close();
    for (int i = 0; i < 1000 && closer.Pending() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(closer.Pending(), 0U);
    closer.Stop();
    quickPeer.Close();
}

TEST(SocketCloser, StopClosesWhatIsLeftAtOnce) {
    StuckPair stuck;
    const int handle = stuck.writer.Handle();
    {
        CVsSocketCloser closer;
        ASSERT_TRUE(closer.Start());
        closer.Queue(handle, 60000);
        closer.Queue(-1, 10);  // no socket: nothing
    }
    EXPECT_FALSE(IsOpen(handle));
    stuck.reader.Close();
}

}  // namespace
}  // namespace ringwell
