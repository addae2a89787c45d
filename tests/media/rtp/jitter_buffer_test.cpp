#include "media/rtp/jitter_buffer.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

class JitterBufferTest : public ::testing::Test {
  protected:
    void Receive(std::uint16_t sequence, bool marker = false) {
        HeldPayload p;
        p.sequence = sequence;
        p.marker = marker;
        buffer.Receive(std::move(p), now, deliver);
    }
    void Tick(std::uint64_t milliseconds) {
        now += milliseconds;
        buffer.Release(now, deliver);
    }

    JitterBuffer buffer;
    std::uint64_t now = 1000;
    std::vector<std::uint16_t> delivered;
    JitterBuffer::Delivery deliver = [this](const HeldPayload& p) { delivered.push_back(p.sequence); };
};

TEST_F(JitterBufferTest, InOrderGoesOnAtOnceAndAGapIsFilledByTheLatePacket) {
    for (const std::uint16_t s : std::vector<std::uint16_t>{1, 2, 3, 5, 7}) Receive(s);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(buffer.HeldCount(), 2U);  // 5 and 7 wait behind their gaps, not as a run
    Receive(4);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
    Receive(6);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(buffer.SkippedCount(), 0U);
}

TEST_F(JitterBufferTest, AHeldPacketGoesAfterTheHoldTimeOrAtOnceWithAMarkerOrARun) {
    Receive(5);
    Receive(7);
    Tick(80);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{5}));  // not yet more than 80 ms
    Tick(1);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{5, 7}));
    EXPECT_EQ(buffer.SkippedCount(), 1U);

    Receive(9, true);
    EXPECT_EQ(delivered.back(), 9);
    Receive(11);
    Receive(12);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{5, 7, 9, 11, 12}));
}

TEST_F(JitterBufferTest, TheSequenceWrapIsAnOrdinaryStep) {
    for (const std::uint16_t s : std::vector<std::uint16_t>{65533, 65534, 65535, 0, 2, 1, 3}) Receive(s);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{65533, 65534, 65535, 0, 1, 2, 3}));
    EXPECT_EQ(buffer.LateCount(), 0U);
    EXPECT_EQ(buffer.SkippedCount(), 0U);
}

TEST_F(JitterBufferTest, RepeatsAreDroppedAndARestartedSenderIsFollowedAfterNineLatePackets) {
    Receive(1000);
    Receive(1000);
    Receive(999);
    EXPECT_EQ(delivered.size(), 1U);
    EXPECT_EQ(buffer.LateCount(), 2U);
    Receive(1001);
    EXPECT_EQ(buffer.LateCount(), 0U);

    // The sender starts again far below: nine packets in a row are late, the tenth goes on.
    for (std::uint16_t s = 10; s < 19; ++s) Receive(s);
    EXPECT_EQ(delivered.size(), 2U);
    Receive(19);
    EXPECT_EQ(delivered, (std::vector<std::uint16_t>{1000, 1001, 19}));
}

}  // namespace
}  // namespace ringwell
