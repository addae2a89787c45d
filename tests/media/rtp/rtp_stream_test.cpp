#include "media/rtp/rtp_stream.h"

#include <gtest/gtest.h>

#include "rtp_test_support.h"

namespace ringwell {
namespace {

using testing::Bytes;
using testing::ReadU16;
using testing::ReadU32;
using testing::VoicePacket;

constexpr std::uint8_t kPcmuType = 0;
constexpr std::uint8_t kEventType = 101;

class RtpStreamTest : public ::testing::Test {
  protected:
    RtpStreamTest() { Make({}); }

    void Make(RtpStreamSettings settings, std::uint32_t dtmfStep = 0) {
        RtpStreamEnvironment env;
        env.random = [this] { return nextRandom++; };
        env.wallClock = [] { return Timestamp{0x01020304, 0x05060708}; };
        env.dtmfSamplesPerFrame = [dtmfStep](PayloadType) { return dtmfStep; };
        env.cnameAddress = [] { return 0x0A000102U; };
        stream = std::make_unique<CRtpStream>(&sink, LineId(1), settings, env);
        stream->SetPayloadTypes(kPcmuType, PayloadType::G711uLaw, kPcmuType);
        stream->SetPayloadTypes(kEventType, PayloadType::TelephoneEvent, kEventType);
        stream->SetCurrentCodec(PayloadType::G711uLaw);
    }
    void Voice(std::uint32_t timestamp) {
        const std::uint8_t payload[160] = {};
        stream->SendVoice(PayloadType::G711uLaw, timestamp, payload, false, now);
    }

    testing::RecordingStreamSink sink;
    std::unique_ptr<CRtpStream> stream;
    std::uint32_t nextRandom = 0x12;
    std::uint64_t now = 100000;
};

TEST_F(RtpStreamTest, StartDrawsTheSourceAByteAtATimeAndNumbersVoiceFromOne) {
    Voice(0);
    EXPECT_TRUE(sink.rtp.empty());  // not started: no SSRC
    stream->Start(now);
    EXPECT_EQ(stream->Ssrc(), 0x12131415U);
    Voice(160);
    Voice(320);
    ASSERT_EQ(sink.rtp.size(), 2U);
    const Bytes& second = sink.rtp[1];
    EXPECT_EQ(second.size(), 12U + 160U);
    EXPECT_EQ(ReadU16(second, 2), 2);
    EXPECT_EQ(ReadU32(second, 4), 320U);
    EXPECT_EQ(ReadU32(second, 8), 0x12131415U);
    EXPECT_EQ(stream->PacketsSent(), 2U);
    EXPECT_EQ(stream->OctetsSent(), 320U);

    // A codec with no send type, and an empty payload, send nothing.
    stream->SendVoice(PayloadType::Gsm, 480, Bytes{1}, false, now);
    stream->SendVoice(PayloadType::G711uLaw, 480, {}, false, now);
    EXPECT_EQ(sink.rtp.size(), 2U);
}

TEST_F(RtpStreamTest, TwoDigitsInARowDoNotOverlapAndSpeechFollowsThem) {
    for (const std::uint32_t step : {160U, 240U}) {
        Make({}, step);
        sink.rtp.clear();
        stream->Start(now);
        Voice(1600);
        stream->SendTelephoneEvent(5, now);
        stream->SendTelephoneEvent(5, now);
        const std::size_t steps = (800 + step - 1) / step;
        // The packet that ends a digit goes out three times, so that losing one doesn't lose its end.
        const std::size_t perDigit = steps + 2;
        ASSERT_EQ(sink.rtp.size(), 1 + 2 * perDigit) << step;
        std::vector<std::uint32_t> starts;
        for (std::size_t i = 1; i < sink.rtp.size(); ++i) {
            const Bytes& p = sink.rtp[i];
            const std::size_t k = std::min((i - 1) % perDigit + 1, steps);
            EXPECT_EQ(p[1] & 0x7F, kEventType);
            EXPECT_EQ((p[1] & 0x80) != 0, (i - 1) % perDigit == 0) << "marker on the first packet only";
            EXPECT_EQ(p[12], 5);
            EXPECT_EQ(p[13], k == steps ? 0x8A : 0x0A);
            EXPECT_EQ(ReadU16(p, 14), k * step);
            EXPECT_EQ(ReadU16(p, 2), i + 1) << "every packet has a number of its own";
            if ((i - 1) % perDigit == 0) starts.push_back(ReadU32(p, 4));
        }
        const std::uint32_t duration = static_cast<std::uint32_t>(steps * step);
        EXPECT_EQ(starts, (std::vector<std::uint32_t>{1600, 1600 + duration}));
        Voice(1760);
        EXPECT_EQ(ReadU32(sink.rtp.back(), 4), 1760 + 2 * duration);
        EXPECT_EQ(ReadU16(sink.rtp.back(), 2), 2 + 2 * perDigit);
    }
}

TEST_F(RtpStreamTest, AnEventOrAReportInASilenceCarriesTheClockOfItsMoment) {
    stream->Start(now);
    Voice(1600);
    // Half a second of silence: the stream's clock has moved on by 4000 samples since the last speech.
    now += 500;
    stream->SendTelephoneEvent(5, now);
    EXPECT_EQ(ReadU32(sink.rtp.back(), 4), 1600U + 4000U);
    // The first report's RTP time is the clock of the moment it is sent, the event's length included.
    now += 100;
    stream->Tick(now);
    ASSERT_EQ(sink.rtcp.size(), 1U);
    EXPECT_EQ(ReadU32(sink.rtcp[0], 16), 1600U + 800U + 4800U);
    // Speech that starts again keeps its own timestamps, moved past the event.
    Voice(1600 + 4800);
    EXPECT_EQ(ReadU32(sink.rtp.back(), 4), 1600U + 4800U + 800U);
}

TEST_F(RtpStreamTest, AcceptsOnlyMappedNonEmptyVersionTwoPackets) {
    stream->Start(now);
    const Bytes dropped[] = {
        Bytes(12, 0x80),                             // nothing after the header
        VoicePacket(1, 96),                          // never mapped
        BuildRtpPacket(false, 0, 1, 0, 7, Bytes{}),  // empty
        [] {
            Bytes b = VoicePacket(1);
            b[0] |= 0x20;
            b.back() = 1;
            return b;
        }(),  // padding = payload
        BuildKeepAlive(13, 4),
    };
    for (const Bytes& d : dropped) stream->Receive(d, now);
    EXPECT_TRUE(sink.delivered.empty());
    EXPECT_EQ(stream->ReceivedCount(), 0U);
    EXPECT_FALSE(stream->Reception().HasReceived());

    stream->Receive(VoicePacket(1), now);
    ASSERT_EQ(sink.delivered.size(), 1U);
    EXPECT_EQ(sink.delivered[0].codec, PayloadType::G711uLaw);
    EXPECT_EQ(sink.delivered[0].timestamp, 160U);
}

TEST_F(RtpStreamTest, ANewSourceIsDeliveredAtOnceAndStartsItsFiguresAfresh) {
    stream->Start(now);
    for (const std::uint16_t s : std::vector<std::uint16_t>{500, 501, 503})
        stream->Receive(VoicePacket(s, kPcmuType, 1), now);
    EXPECT_EQ(sink.DeliveredMarks(), (std::vector<int>{500 & 0xFF, 501 & 0xFF}));
    stream->Receive(VoicePacket(7, kPcmuType, 2), now);
    EXPECT_EQ(sink.delivered.size(), 3U);
    EXPECT_EQ(stream->RemoteSsrc(), 2U);
    EXPECT_EQ(stream->Buffer().HeldCount(), 0U);
    EXPECT_EQ(stream->Reception().ExtendedHighest(), 7U);
}

TEST_F(RtpStreamTest, KeepAlivesFollowIdleIntervalsAndReportsTheirOwnClocks) {
    stream->Start(now);
    auto tick = [&](std::uint64_t ms) {
        now += ms;
        stream->Tick(now);
    };
    tick(60);  // first report at once
    ASSERT_EQ(sink.rtcp.size(), 1U);
    EXPECT_EQ(sink.rtcp[0].size(), 84U);
    tick(60);  // the source description on the next tick
    ASSERT_EQ(sink.rtcp.size(), 2U);
    EXPECT_GT(sink.rtcp[1].size(), 84U);
    EXPECT_TRUE(sink.rtp.empty());

    tick(10000 - 120);  // exactly 10000 ms since the start: not yet
    const std::size_t reports = sink.rtcp.size();
    EXPECT_TRUE(sink.rtp.empty());
    tick(1);
    ASSERT_EQ(sink.rtp.size(), 1U);
    EXPECT_EQ(sink.rtp[0], BuildKeepAlive(13, 1));
    EXPECT_EQ(sink.rtcp.size(), reports);  // no report in a keep-alive's tick
    tick(10001);
    ASSERT_EQ(sink.rtp.size(), 2U);
    EXPECT_EQ(ReadU16(sink.rtp[1], 2), 2);
}

TEST_F(RtpStreamTest, NoKeepAliveWithThePayloadTypeSetToAllOnes) {
    RtpStreamSettings settings;
    settings.keepAlivePayloadType = kNoKeepAlivePayloadType;
    Make(settings);
    stream->Start(now);
    for (int i = 0; i < 1000; ++i) stream->Tick(now += 60);
    EXPECT_TRUE(sink.rtp.empty());
    EXPECT_FALSE(sink.rtcp.empty());
}

TEST_F(RtpStreamTest, TheReceiverReportCarriesTheFiguresOfTheRemoteSource) {
    stream->Start(now);
    now += 60;
    stream->Tick(now);
    ASSERT_EQ(sink.rtcp.size(), 1U);
    // Nothing received: zeros, and a report block on source 0.
    for (const std::size_t at : std::vector<std::size_t>{60, 64, 68, 72})
        EXPECT_EQ(ReadU32(sink.rtcp[0], at), 0U) << at;

    for (const std::uint16_t s : std::vector<std::uint16_t>{1, 2, 4, 5})
        stream->Receive(VoicePacket(s, kPcmuType, 0x77), now += 20);
    now += 5001;
    stream->Tick(now);
    const Bytes& r = sink.rtcp.back();
    EXPECT_EQ(ReadU32(r, 60), 0x77U);
    EXPECT_EQ(r[64], 256 / 5);  // one of five lost
    EXPECT_EQ(ReadU32(r, 64) & 0xFFFFFF, 1U);
    EXPECT_EQ(ReadU32(r, 68), 5U);
}

}  // namespace
}  // namespace ringwell
