#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "net/connection_server.h"
#include "net/socket_buffer.h"

namespace ringwell {
namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return out;
}

struct SocketPair {
    int a = -1;
    int b = -1;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        a = fds[0];
        b = fds[1];
    }
    ~SocketPair() {
        ::close(a);
        ::close(b);
    }
};

TEST(SocketBuffer, AdaptiveReceiveStep) {
    SocketPair pair;
    CVsSocketBuffer buffer;
    const auto sent = Bytes(3000);
    ASSERT_EQ(::write(pair.b, sent.data(), sent.size()), 3000);
    std::size_t count = 0;
    ASSERT_TRUE(buffer.AsyncRecv(pair.a, 0, &count));
    EXPECT_EQ(count, 500U);  // the first adaptive read asks for 500 bytes
    EXPECT_EQ(buffer.RecvArea().size, 500U);
    EXPECT_EQ(buffer.RecvArea().block.size(), 501U);
    EXPECT_EQ(buffer.RecvStep(), 1524U);  // it filled the area, so the step grew
    ASSERT_TRUE(buffer.AsyncRecv(pair.a, 0, &count));
    EXPECT_EQ(buffer.GetRecvFill(), 2024U);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.GetRecvData(), buffer.GetRecvData() + 2024),
              std::vector<std::uint8_t>(sent.begin(), sent.begin() + 2024));
    EXPECT_EQ(buffer.GetRecvData()[2024], 0);  // a zero byte always follows the data
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(::write(pair.b, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        buffer.AsyncRecv(pair.a, 0, &count);
        buffer.ConsumeRecv(buffer.GetRecvFill());
    }
    EXPECT_LE(buffer.RecvStep(), 20000U);

    CVsSocketBuffer fresh;
    EXPECT_EQ(fresh.GetRecvData()[0], 0);
    EXPECT_EQ(fresh.GetRecvFill(), 0U);
}

TEST(SocketBuffer, ConsumeMovesOnlyPastTheThreshold) {
    CVsSocketBuffer buffer;
    ASSERT_TRUE(buffer.ExternalAsyncRecv(Bytes(300)));
    buffer.ConsumeRecv(100);
    EXPECT_EQ(buffer.RecvArea().position, 100U);
    EXPECT_EQ(buffer.GetRecvFill(), 200U);
    buffer.ConsumeRecv(200);  // everything: back to the start, the block keeps its size
    EXPECT_EQ(buffer.RecvArea().position, 0U);
    EXPECT_EQ(buffer.RecvArea().size, 300U);

    // 29000 bytes in a 30000-byte area: consuming all but 10 moves nothing; one more byte, with the
    // position past the threshold, moves the rest to the start and shrinks the area.
    CVsSocketBuffer big;
    ASSERT_TRUE(big.ExternalAsyncRecv(Bytes(30000)));
    big.ConsumeRecv(1000);
    big.ConsumeRecv(0);  // compacts: 29000 bytes at position 0 in a 30000-byte area
    ASSERT_EQ(big.RecvArea().position, 0U);
    ASSERT_EQ(big.RecvArea().size, 30000U);
    const auto all = Bytes(30000);
    big.ConsumeRecv(28990);
    EXPECT_EQ(big.RecvArea().position, 28990U);
    EXPECT_EQ(big.GetRecvFill(), 10U);
    EXPECT_EQ(big.RecvArea().size, 30000U);
    big.ConsumeRecv(1);
    EXPECT_EQ(big.RecvArea().position, 0U);
    EXPECT_EQ(big.GetRecvFill(), 9U);
    EXPECT_EQ(big.RecvArea().size, 9U);
    EXPECT_EQ(std::vector<std::uint8_t>(big.GetRecvData(), big.GetRecvData() + 9),
              std::vector<std::uint8_t>(all.end() - 9, all.end()));
}

TEST(SocketBuffer, ALegalFrameFitsAndOverflowEndsTheStream) {
    // A limit below the largest legal frame, 102400, is raised to hold it.
    CVsSocketBuffer buffer(92160, 500000);
    ASSERT_TRUE(buffer.ExternalAsyncRecv(Bytes(102400)));
    ASSERT_TRUE(buffer.ExternalAsyncRecv(Bytes(10000)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(buffer.ExternalAsyncRecv(Bytes(CVsSocketBuffer::kMinReceiveLimit)));
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("CVsSocketBuffer::ExternalAsyncRecv(...) failed - HUGE BUFFER -  ALLOC="),
              std::string::npos)
        << trace;
    EXPECT_EQ(buffer.GetRecvFill(), 112400U);  // what was held stays
    // After a refusal nothing more is taken: the stream never goes on past the missing bytes.
    EXPECT_TRUE(buffer.HasOverflowed());
    EXPECT_FALSE(buffer.ExternalAsyncRecv(Bytes(1)));
    EXPECT_TRUE(buffer.ExternalAsyncRecv({}) == false);
    buffer.Reset();
    EXPECT_TRUE(buffer.ExternalAsyncRecv(Bytes(1)));
}

TEST(SocketBuffer, ReceiveLimitOnASocket) {
    SocketPair pair;
    CVsSocketBuffer buffer;
    ASSERT_TRUE(buffer.ExternalAsyncRecv(Bytes(CVsSocketBuffer::kMinReceiveLimit - 100)));
    ASSERT_EQ(::write(pair.b, "x", 1), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(buffer.AsyncRecv(pair.a, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("AsyncRecv(...) failed - HUGE BUFFER -  SOCKET="),
              std::string::npos);
    EXPECT_EQ(buffer.GetRecvFill(), CVsSocketBuffer::kMinReceiveLimit - 100);
}

TEST(SocketBuffer, SendKeepsWhatTheSocketCannotTake) {
    SocketPair pair;
    int small = 4096;
    ::setsockopt(pair.a, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    CVsSocketBuffer buffer;
    std::uint32_t sent = 99;
    EXPECT_TRUE(buffer.AsyncSend(pair.a, {}, &sent));  // nothing at all: no socket call
    EXPECT_EQ(sent, 0U);
    const auto data = Bytes(200000);
    ASSERT_TRUE(buffer.AsyncSend(pair.a, data, &sent));
    EXPECT_GT(sent, 0U);
    EXPECT_FALSE(buffer.IsSendEmpty());
    std::vector<std::uint8_t> got;
    std::uint8_t piece[8192];
    while (got.size() < data.size()) {
        const ssize_t n = ::read(pair.b, piece, sizeof(piece));
        if (n > 0) got.insert(got.end(), piece, piece + n);
        ASSERT_TRUE(buffer.AsyncSend(pair.a, {}, &sent));
    }
    EXPECT_TRUE(got == data);
    EXPECT_TRUE(buffer.IsSendEmpty());

    CVsSocketBuffer limited(92160, 1000);
    EXPECT_FALSE(limited.AsyncSend(pair.a, Bytes(1001)));
}

TEST(SocketBuffer, ExternalSendInPieces) {
    CVsConnectionServer server;  // not running: its writes go nowhere, which is all this needs
    CVsSocketBuffer buffer;
    ASSERT_TRUE(buffer.ExternalAsyncSend(server, 1, Bytes(40000), 30720));
    EXPECT_EQ(buffer.GetSendFill(), 40000U);
    ASSERT_TRUE(buffer.ExternalAsyncSend(server, 1, {}, 30720));
    EXPECT_EQ(buffer.GetSendFill(), 9280U);
    ASSERT_TRUE(buffer.ExternalAsyncSend(server, 1, {}, 0));  // a largest write of 0 hands one byte
    EXPECT_EQ(buffer.GetSendFill(), 9279U);
    ASSERT_TRUE(buffer.ExternalFlush(server, 1));
    EXPECT_TRUE(buffer.IsSendEmpty());
    EXPECT_TRUE(buffer.ExternalFlush(server, 1));

    CVsSocketBuffer limited(92160, 1000);
    EXPECT_FALSE(limited.ExternalAsyncSend(server, 7, Bytes(1001), 30720));
    // The check counts the area's size, not its fill.
    ASSERT_TRUE(limited.ExternalAsyncSend(server, 7, Bytes(900), 30720));
    EXPECT_TRUE(limited.CanQueueSend(0));
    EXPECT_FALSE(limited.CanQueueSend(101));
}

}  // namespace
}  // namespace ringwell
