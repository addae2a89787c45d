// G.711 components: one frame to a packet with running timestamps and talk-spurt markers, and decoders
// that report a bounded stretch of missing audio before a late payload.
#include "media/codec/g711_components.h"

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "codecs/voice/g711.h"

namespace ringwell::testing {
namespace {

CodecComponentSettings Defaults() { return {}; }

TEST(G711EncoderTest, SendsOnePacketPerFrameWithRunningTimestampsAndAFirstMarker) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CG711Encoder>(true, 0U, Defaults());
    StartOn(*encoder, sinks);
    const auto speech = Speechlike(480);
    for (int i = 0; i < 3; ++i)
        encoder->Encode(std::span(speech).subspan(160U * static_cast<unsigned>(i), 160), 0);

    ASSERT_EQ(sinks.encoded.size(), 3U);
    EXPECT_EQ(sinks.Timestamps(), (std::vector<std::uint32_t>{160, 320, 480}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sinks.encoded[i].payloadType, PayloadType::G711uLaw);
        EXPECT_EQ(sinks.encoded[i].marker, i == 0);
        ASSERT_EQ(sinks.encoded[i].data.size(), 160U);
        EXPECT_EQ(sinks.encoded[i].data[5], UlawEncodeSample(speech[160 * i + 5]));
        EXPECT_EQ(sinks.encoded[i].line, LineId(7));
    }
}

TEST(G711EncoderTest, PartialFramesSkippedSilenceAndTalkSpurts) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CG711Encoder>(false, 0U, Defaults());
    StartOn(*encoder, sinks);
    const auto speech = Speechlike(1000);
    encoder->Encode(std::span(speech).first(100), 0);
    EXPECT_TRUE(sinks.encoded.empty());
    encoder->Encode(std::span(speech).subspan(100, 100), 0);  // one frame, 40 samples left over
    ASSERT_EQ(sinks.encoded.size(), 1U);
    EXPECT_EQ(sinks.encoded[0].payloadType, PayloadType::G711aLaw);
    EXPECT_EQ(sinks.encoded[0].data[150], AlawEncodeSample(speech[150]));

    // A whole frame while 40 samples wait keeps the samples in order.
    encoder->Encode(std::span(speech).subspan(200, 160), 0);
    ASSERT_EQ(sinks.encoded.size(), 2U);
    EXPECT_EQ(sinks.encoded[1].data[0], AlawEncodeSample(speech[160]));
    EXPECT_EQ(sinks.encoded[1].timestamp, 320U);

    // The spurt ends: the partial frame is dropped, the next packet is marked and 800 samples later.
    encoder->EndTalkSpurt();
    encoder->Encode(std::span(speech).subspan(400, 160), 800);
    ASSERT_EQ(sinks.encoded.size(), 3U);
    EXPECT_TRUE(sinks.encoded[2].marker);
    EXPECT_EQ(sinks.encoded[2].timestamp, 480U + 800U);
    EXPECT_EQ(sinks.encoded[2].data[0], AlawEncodeSample(speech[400]));
}

TEST(G711ComponentsTest, AFrameSettingOfZeroMeansTheDefault) {
    CodecComponentSettings settings;
    settings.g711uSamplesPerFrame = 0;
    settings.g711aSamplesPerFrame = 80;
    EXPECT_EQ(MakeComponent<CG711Encoder>(true, 240U, settings)->SamplesPerFrame(), 160U);
    EXPECT_EQ(MakeComponent<CG711Decoder>(true, 240U, settings)->SamplesPerFrame(), 160U);
    EXPECT_EQ(MakeComponent<CG711Encoder>(false, 240U, settings)->SamplesPerFrame(), 80U);

    // The zero setting must not stall the report of a gap.
    RecordingSinks sinks;
    auto decoder = MakeComponent<CG711Decoder>(true, 0U, settings);
    StartOn(*decoder, sinks);
    const std::vector<std::uint8_t> payload(160, 0xFF);
    decoder->Decode(1000, payload);
    decoder->Decode(1000 + 160 + 320, payload);
    EXPECT_EQ(sinks.BlockCounts(), (std::vector<int>{160, -160, -160, 160}));
}

TEST(G711DecoderTest, ReportsMissingAudioBeforeALatePayload) {
    struct Case {
        std::uint32_t first;
        std::uint32_t lateBy;
        std::vector<int> counts;
    };
    const std::vector<Case> cases = {
        {1000, 0, {160, 160}},
        {1000, 480, {160, -160, -160, -160, 160}},
        {1000, 2000, {160, -160, -160, -160, -160, -160, -160, 160}},  // capped at 960
        {1000, 6000, {160, 160}},
        {0xFFFFFF00U, 320, {160, -160, -160, 160}},  // across the wrap
        {5000, 0xFFFFFF00U, {160, 160}},             // backwards
    };
    for (const Case& c : cases) {
        RecordingSinks sinks;
        auto decoder = MakeComponent<CG711Decoder>(true, 0U, Defaults());
        StartOn(*decoder, sinks);
        const std::vector<std::uint8_t> payload(160, 0x80);
        decoder->Decode(c.first, payload);
        decoder->Decode(c.first + 160 + c.lateBy, payload);
        EXPECT_EQ(sinks.BlockCounts(), c.counts) << "late by " << c.lateBy;
        EXPECT_EQ(sinks.decoded[0].samples[0], UlawDecodeSample(0x80));
    }
}

}  // namespace
}  // namespace ringwell::testing
