#include "media/rtp/rtp_packet.h"

#include <gtest/gtest.h>

#include "rtp_test_support.h"

namespace ringwell {
namespace {

using testing::Bytes;

struct ParseCase {
    const char* name;
    Bytes datagram;
    bool accepted;
    std::size_t payloadSize;
    std::string_view refusal;
};

Bytes Header(std::uint8_t first, std::uint8_t second = 0) {
    return {first, second, 0x12, 0x34, 0, 0, 0x01, 0x40, 0xDE, 0xAD, 0xBE, 0xEF};
}
Bytes With(Bytes b, std::initializer_list<std::uint8_t> tail) {
    b.insert(b.end(), tail);
    return b;
}

TEST(ParseRtp, AcceptsAndRefusesByTheHeader) {
    const ParseCase cases[] = {
        {"plain", With(Header(0x80), {1, 2, 3}), true, 3, ""},
        {"header only", Header(0x80), true, 0, ""},
        {"too short", Bytes{0x80, 0, 0, 1}, false, 0, "shorter than an RTP header"},
        {"version 1", With(Header(0x40), {1}), false, 0, "not RTP version 2"},
        {"padding", With(Header(0xA0), {1, 2, 0, 2}), true, 2, ""},
        {"padding equal to payload", With(Header(0xA0), {9, 2}), true, 0, ""},
        {"padding past the end", With(Header(0xA0), {200}), false, 0, "padding longer than the datagram"},
        {"padding into the header", With(Header(0xA0), {1, 14}), false, 0, "padding inside the header"},
        {"two sources", With(Header(0x82), {0, 0, 0, 1, 0, 0, 0, 2, 7}), true, 1, ""},
        {"sources missing", With(Header(0x82), {0, 0, 0, 1}), false, 0,
         "shorter than its contributing sources"},
        {"extension", With(Header(0x90), {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 9, 9}), true, 2, ""},
        // The extension bit with no room for the extension's head: its length is never read.
        {"extension head missing", With(Header(0x90), {0xBE, 0xDE}), false, 0,
         "shorter than its header extension"},
        {"extension too long", With(Header(0x90), {0xBE, 0xDE, 0, 4, 1, 2}), false, 0,
         "header extension too long"},
    };
    for (const auto& c : cases) {
        std::string_view why;
        const auto packet = ParseRtp(c.datagram, &why);
        EXPECT_EQ(packet.has_value(), c.accepted) << c.name;
        if (packet) {
            EXPECT_EQ(packet->payload.size(), c.payloadSize) << c.name;
        } else {
            EXPECT_EQ(why, c.refusal) << c.name;
        }
    }
}

TEST(ParseRtp, ReadsTheFieldsThatBuildWrote) {
    const std::uint8_t payload[] = {5, 6, 7};
    const Bytes packet = BuildRtpPacket(true, 0x92, 0xFFFE, 0x01020304, 0xCAFEBABE, payload);
    ASSERT_EQ(packet.size(), kRtpHeaderSize + 3);
    EXPECT_EQ(packet[0], 0x80);
    EXPECT_EQ(packet[1], 0x80 | 0x12);  // the payload type keeps seven bits
    const auto parsed = ParseRtp(packet);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->marker);
    EXPECT_EQ(parsed->payloadType, 0x12);
    EXPECT_EQ(parsed->sequence, 0xFFFE);
    EXPECT_EQ(parsed->timestamp, 0x01020304U);
    EXPECT_EQ(parsed->ssrc, 0xCAFEBABEU);
    EXPECT_EQ(Bytes(parsed->payload.begin(), parsed->payload.end()), Bytes({5, 6, 7}));
}

TEST(BuildKeepAlive, IsSeventeenBytesWithNoTimestampOrSource) {
    const Bytes packet = BuildKeepAlive(13, 7);
    EXPECT_EQ(packet, Bytes({0x80, 13, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 'r', 'l', 'r', 'w', 'h'}));
    EXPECT_TRUE(ParseRtp(packet));
}

}  // namespace
}  // namespace ringwell
