// A received stream against what networks deliver: each row is a run of datagrams, and what the stream
// hands to the codecs (in order, with the timestamps that came) is what a listener would hear. The
// stranger's datagrams are the session's business and are shown with the manager.
#include <gtest/gtest.h>

#include "media/rtp/rtp_stream.h"
#include "rtp_test_support.h"

namespace ringwell {
namespace {

using testing::Bytes;
using testing::VoicePacket;

// One datagram and the milliseconds that pass before it arrives.
struct Arrival {
    Bytes datagram;
    std::uint64_t after = 20;
};

struct Row {
    const char* what;
    std::vector<Arrival> arrivals;
    std::vector<int> heard;                 // low bytes of the delivered sequence numbers, in order
    std::vector<std::uint32_t> timestamps;  // of the delivered payloads; empty: not checked
};

Bytes Truncated(Bytes datagram, std::size_t length) {
    datagram.resize(length);
    return datagram;
}

// A packet that says it carries two contributing sources and an extension header it does not hold.
Bytes WithMissingHeaders(std::uint16_t sequence) {
    Bytes b = VoicePacket(sequence);
    b[0] |= 0x10 | 0x02;
    return b;
}

std::vector<Row> Rows() {
    return {
        {"in order", {{VoicePacket(1)}, {VoicePacket(2)}, {VoicePacket(3)}}, {1, 2, 3}, {160, 320, 480}},
        {"reordered",
         {{VoicePacket(1)}, {VoicePacket(3)}, {VoicePacket(2)}, {VoicePacket(4)}},
         {1, 2, 3, 4},
         {}},
        // The hold time passes behind the gap, and what follows the loss is heard.
        {"lost",
         {{VoicePacket(1)}, {VoicePacket(2)}, {VoicePacket(4)}, {VoicePacket(5), 200}},
         {1, 2, 4, 5},
         {}},
        {"repeated",
         {{VoicePacket(1)}, {VoicePacket(2)}, {VoicePacket(2)}, {VoicePacket(1)}, {VoicePacket(3)}},
         {1, 2, 3},
         {}},
        {"across the sequence wrap",
         {{VoicePacket(65534)}, {VoicePacket(65535)}, {VoicePacket(0)}, {VoicePacket(1)}},
         {65534 & 0xFF, 65535 & 0xFF, 0, 1},
         {}},
        {"reordered across the wrap",
         {{VoicePacket(65534)}, {VoicePacket(0)}, {VoicePacket(65535)}, {VoicePacket(1)}},
         {65534 & 0xFF, 65535 & 0xFF, 0, 1},
         {}},
        {"truncated",
         {{VoicePacket(1)},
          {Truncated(VoicePacket(2), 11)},
          {Truncated(VoicePacket(2), 12)},
          {WithMissingHeaders(2)},
          {VoicePacket(3), 200}},
         {1, 3},
         {}},
        // The timestamp jump is the decoders' to bound; the stream passes it on as it came.
        {"huge timestamp jump",
         {{VoicePacket(1, 0, 0x11223344, 160)},
          {VoicePacket(2, 0, 0x11223344, 0x7FFFFF00)},
          {VoicePacket(3, 0, 0x11223344, 0x7FFFFFA0)}},
         {1, 2, 3},
         {160, 0x7FFFFF00, 0x7FFFFFA0}},
        {"a restarted sender",
         {{VoicePacket(40000, 0, 5)},
          {VoicePacket(40001, 0, 5)},
          {VoicePacket(7, 0, 6)},
          {VoicePacket(8, 0, 6)}},
         {40000 & 0xFF, 40001 & 0xFF, 7, 8},
         {}},
    };
}

TEST(RtpPacketTable, EachRunOfDatagramsIsHeardInOrderWithNothingRepeatedOrInvented) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        testing::RecordingStreamSink sink;
        RtpStreamEnvironment env;
        env.random = [] { return 0x42U; };
        env.wallClock = [] { return Timestamp{0, 0}; };
        env.dtmfSamplesPerFrame = [](PayloadType) { return 0U; };
        env.cnameAddress = [] { return 0x0A000102U; };
        CRtpStream stream(&sink, LineId(1), RtpStreamSettings{}, env);
        stream.SetPayloadTypes(0, PayloadType::G711uLaw, 0);
        std::uint64_t now = 100000;
        stream.Start(now);
        for (const Arrival& a : row.arrivals) {
            now += a.after;
            stream.Tick(now);
            stream.Receive(a.datagram, now);
        }
        stream.Tick(now + 1000);
        EXPECT_EQ(sink.DeliveredMarks(), row.heard);
        if (!row.timestamps.empty()) {
            std::vector<std::uint32_t> timestamps;
            for (const auto& d : sink.delivered) timestamps.push_back(d.timestamp);
            EXPECT_EQ(timestamps, row.timestamps);
        }
    }
}

}  // namespace
}  // namespace ringwell
