#include "media/rtp/rtcp_report.h"

#include <gtest/gtest.h>

#include "media/rtp/reception_stats.h"
#include "rtp_test_support.h"

namespace ringwell {
namespace {

using testing::Bytes;
using testing::ReadU16;
using testing::ReadU32;

TEST(ReceptionStats, CountsLossAcrossTheWrapAsExpectedMinusReceived) {
    ReceptionStats stats;
    // 65530 .. 5 with 65534 and 2 missing: 12 expected, 10 received.
    for (std::uint32_t s = 65530; s < 65536 + 6; ++s) {
        const auto sequence = static_cast<std::uint16_t>(s);
        if (sequence == 65534 || sequence == 2) continue;
        stats.OnPacket(sequence, sequence * 160U, 0);
    }
    EXPECT_EQ(stats.ExtendedHighest(), 0x10005U);
    EXPECT_EQ(stats.Expected(), 12U);
    EXPECT_EQ(stats.CumulativeLost(), 2);
    EXPECT_EQ(stats.TakeFractionLost(), 2 * 256 / 12);
    // Nothing new since: nothing lost in the next interval.
    EXPECT_EQ(stats.TakeFractionLost(), 0);
    // A duplicate makes the count negative, as the field allows.
    stats.OnPacket(5, 800, 0);
    stats.OnPacket(5, 800, 0);
    stats.OnPacket(5, 800, 0);
    EXPECT_EQ(stats.CumulativeLost(), -1);
}

TEST(ReceptionStats, JitterIsInTimestampUnitsAndSettlesWhenArrivalIsSteady) {
    ReceptionStats stats;
    // Packets of 160 samples that arrive exactly 160 samples apart have no jitter.
    for (std::uint32_t i = 0; i < 50; ++i)
        stats.OnPacket(static_cast<std::uint16_t>(i), i * 160, 1000 + i * 160);
    EXPECT_EQ(stats.Jitter(), 0U);
    // Alternating 40 samples (5 ms) early and late: the estimate approaches 40, and falls again after.
    for (std::uint32_t i = 50; i < 250; ++i)
        stats.OnPacket(static_cast<std::uint16_t>(i), i * 160, 1000 + i * 160 + (i % 2 == 0 ? 40 : 0));
    EXPECT_NEAR(static_cast<double>(stats.Jitter()), 40.0, 3.0);
    for (std::uint32_t i = 250; i < 450; ++i)
        stats.OnPacket(static_cast<std::uint16_t>(i), i * 160, 1000 + i * 160);
    EXPECT_LT(stats.Jitter(), 2U);
}

TEST(ReceptionStats, AFarJumpIsTakenAsARestartOnlyWhenTheNextPacketFollowsIt) {
    ReceptionStats stats;
    for (std::uint16_t s = 100; s < 110; ++s) stats.OnPacket(s, s * 160U, 0);
    stats.OnPacket(40000, 0, 0);
    EXPECT_EQ(stats.ExtendedHighest(), 109U);
    stats.OnPacket(40001, 0, 0);
    EXPECT_EQ(stats.ExtendedHighest(), 40001U);
    EXPECT_EQ(stats.CumulativeLost(), 0);
}

TEST(RtcpReport, LaysOutTheSenderAndReceiverReports) {
    RtcpReportFields f;
    f.ssrc = 0xA1A2A3A4;
    f.wallClock = {0x11223344, 0x55667788};
    f.rtpTimestamp = 4000;
    f.packetsSent = 7;
    f.octetsSent = 1120;
    f.sequenceSent = 0x1234;
    f.remoteSsrc = 0xB1B2B3B4;
    f.fractionLost = 42;
    f.cumulativeLost = -2;
    f.extendedHighest = 0x10005;
    f.jitter = 33;
    const Bytes r = BuildRtcpReport(f, std::nullopt);
    ASSERT_EQ(r.size(), kRtcpReportSize);
    EXPECT_EQ(r[0], 0x81);
    EXPECT_EQ(r[1], kRtcpSenderReport);
    EXPECT_EQ(ReadU16(r, 2), 12);
    EXPECT_EQ(ReadU32(r, 4), f.ssrc);
    EXPECT_EQ(ReadU32(r, 8), 0x11223344U);
    EXPECT_EQ(ReadU32(r, 12), 0x55667788U);
    EXPECT_EQ(ReadU32(r, 16), 4000U);
    EXPECT_EQ(ReadU32(r, 20), 7U);
    EXPECT_EQ(ReadU32(r, 24), 1120U);
    EXPECT_EQ(ReadU32(r, 28), f.ssrc);
    EXPECT_EQ(ReadU32(r, 36), 0x12341234U);
    EXPECT_EQ(r[52], 0x81);
    EXPECT_EQ(r[53], kRtcpReceiverReport);
    EXPECT_EQ(ReadU16(r, 54), 7);
    EXPECT_EQ(ReadU32(r, 56), f.ssrc);
    EXPECT_EQ(ReadU32(r, 60), f.remoteSsrc);
    EXPECT_EQ(r[64], 42);
    EXPECT_EQ(ReadU32(r, 64) & 0xFFFFFFU, 0xFFFFFEU);
    EXPECT_EQ(ReadU32(r, 68), 0x10005U);
    EXPECT_EQ(ReadU32(r, 72), 33U);
    // No sender report of the far end is read: last SR and the delay since it are 0 in both blocks.
    for (const std::size_t at : std::vector<std::size_t>{44, 48, 76, 80}) EXPECT_EQ(ReadU32(r, at), 0U) << at;
}

TEST(RtcpReport, TheSourceDescriptionLengthMatchesTheBytesSent) {
    RtcpReportFields f;
    f.ssrc = 9;
    for (const std::uint32_t address : {0x0A000102U, 0xC0A80164U, 0x01020304U}) {
        const CVsString cname = RtcpCname(address);
        const Bytes r = BuildRtcpReport(f, cname);
        ASSERT_GT(r.size(), kRtcpReportSize);
        EXPECT_EQ(r.size() % 4, 0U);
        const std::size_t sdes = kRtcpReportSize;
        EXPECT_EQ(r[sdes + 1], kRtcpSourceDescription);
        EXPECT_EQ((ReadU16(r, sdes + 2) + 1U) * 4U, r.size() - sdes);
        EXPECT_EQ(r[sdes + 8], kRtcpCnameItem);
        const std::size_t n = r[sdes + 9];
        EXPECT_EQ(std::string(r.begin() + sdes + 10, r.begin() + static_cast<std::ptrdiff_t>(sdes + 10 + n)),
                  cname.str());
        EXPECT_EQ(r.back(), 0);  // at least one terminating zero
    }
    EXPECT_EQ(RtcpCname(0x0A000102).str(), "unknown@10.0.1.2");
}

}  // namespace
}  // namespace ringwell
