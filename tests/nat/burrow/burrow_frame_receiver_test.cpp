#include "nat/burrow/burrow_frame_receiver.h"

#include <gtest/gtest.h>

#include "nat/burrow/burrow_test_server.h"

namespace ringwell {
namespace {

using testing::Bytes;
using Verdict = ReceivedFrame::Verdict;

Bytes ChannelDataFrame(std::uint32_t sequence, std::uint32_t cipher = 0, std::string_view key = {}) {
    CBurrowChannelData data;
    data.channel = 9;
    data.datagram = testing::BufferOf("payload");
    return testing::ServerFrame(data, sequence, cipher, key);
}

TEST(BurrowFrameReceiver, EveryCutOfAFrameWaitsAndNoneIsTaken) {
    for (const std::uint32_t cipher : {0U, 2U, 5U}) {
        const Bytes frame = ChannelDataFrame(3, cipher, "key");
        for (std::size_t n = 0; n < frame.size(); ++n) {
            BurrowFrameReceiver receiver;
            receiver.SetReceivingKey("key");
            EXPECT_EQ(receiver.Receive(std::span(frame).first(n), TunnelPath::Tcp).verdict,
                      Verdict::Incomplete)
                << cipher << " " << n;
        }
        BurrowFrameReceiver receiver;
        receiver.SetReceivingKey("key");
        const auto whole = receiver.Receive(frame, TunnelPath::Tcp);
        EXPECT_EQ(whole.verdict, Verdict::Accepted) << cipher;
        EXPECT_EQ(whole.consumed, frame.size());
        EXPECT_EQ(receiver.IsEncryptedOnly(), cipher != 0);
    }
}

TEST(BurrowFrameReceiver, DamagedFramesNeverTakeTheirSequenceNumberOrBindTheConnection) {
    const Bytes good = ChannelDataFrame(3);
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (const unsigned flip : {0x01U, 0x80U, 0xFFU}) {
            Bytes damaged = good;
            damaged[i] = static_cast<std::uint8_t>(damaged[i] ^ flip);
            BurrowFrameReceiver receiver;
            const auto verdict = receiver.Receive(damaged, TunnelPath::Udp).verdict;
            EXPECT_FALSE(receiver.IsEncryptedOnly()) << i;
            if (verdict == Verdict::Accepted) continue;  // a change inside the payload is still a frame
            // A refused frame leaves its number free: the good one is still taken afterwards.
            EXPECT_EQ(receiver.Receive(good, TunnelPath::Udp).verdict, Verdict::Accepted) << i;
        }
    }
}

}  // namespace
}  // namespace ringwell
