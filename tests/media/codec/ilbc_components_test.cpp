// iLBC components in the 30 ms mode: 50-byte frames sent one to a packet, every frame of a received payload
// decoded, and frames that never came concealed, a bounded number of them.
#include "media/codec/ilbc_components.h"

#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace ringwell::testing {
namespace {

std::vector<EncodedPacket> EncodeSpeech(std::size_t samples) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CIlbcEncoder>();
    StartOn(*encoder, sinks);
    encoder->Encode(Speechlike(samples), 0);
    return sinks.encoded;
}

TEST(IlbcEncoderTest, SendsThreePacketsForACapturedBlockAndKeepsTheRest) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CIlbcEncoder>();
    StartOn(*encoder, sinks);
    encoder->Encode(Speechlike(800), 0);
    EXPECT_EQ(sinks.Timestamps(), (std::vector<std::uint32_t>{240, 480, 720}));
    for (const auto& packet : sinks.encoded) EXPECT_EQ(packet.data.size(), kIlbcFrameBytes);
    EXPECT_TRUE(sinks.encoded[0].marker);
    EXPECT_FALSE(sinks.encoded[1].marker);

    // 80 samples wait; 160 more complete the fourth frame.
    encoder->EndTalkSpurt();
    encoder->Encode(Speechlike(160), 0);
    ASSERT_EQ(sinks.encoded.size(), 4U);
    EXPECT_EQ(sinks.encoded[3].timestamp, 960U);
    EXPECT_TRUE(sinks.encoded[3].marker);
}

TEST(IlbcDecoderTest, DecodesEveryFrameOfAPayload) {
    const auto packets = EncodeSpeech(2400);
    ASSERT_EQ(packets.size(), 10U);
    RecordingSinks sinks;
    auto decoder = MakeComponent<CIlbcDecoder>();
    StartOn(*decoder, sinks);
    for (std::size_t i = 0; i < 10; i += 2) {
        std::vector<std::uint8_t> pair = packets[i].data;
        pair.insert(pair.end(), packets[i + 1].data.begin(), packets[i + 1].data.end());
        decoder->Decode(packets[i].timestamp, pair);
    }
    EXPECT_EQ(sinks.BlockCounts(), std::vector<int>(10, 240));
    const auto out = sinks.AllSamples();
    EXPECT_GT(Rms(std::span(out).subspan(480)), 2000.0);
}

TEST(IlbcDecoderTest, ConcealsABoundedGapAndNothingBeforeTheFirstPayload) {
    struct Case {
        std::uint32_t first;
        std::uint32_t lateBy;
        std::vector<int> counts;
    };
    const std::vector<Case> cases = {
        {240, 480, {240, 240, 240, 240}},             // two frames concealed
        {240, 5000, {240, 240, 240, 240, 240, 240}},  // at most 960 samples
        {240, 6000, {240, 240}},                      // a new talk spurt
        {0xFFFFFF10U, 240, {240, 240, 240}},          // across the wrap
        {0x7FFFFFF0U, 0x80000000U, {240, 240}},       // a jump of half the range
    };
    const auto packets = EncodeSpeech(480);
    for (const Case& c : cases) {
        RecordingSinks sinks;
        auto decoder = MakeComponent<CIlbcDecoder>();
        StartOn(*decoder, sinks);
        decoder->Decode(c.first, packets[0].data);
        decoder->Decode(c.first + 240 + c.lateBy, packets[1].data);
        EXPECT_EQ(sinks.BlockCounts(), c.counts) << "late by " << c.lateBy;
    }
}

TEST(IlbcDecoderTest, LostFramesAreConcealedNotDecoded) {
    const auto packets = EncodeSpeech(2400);
    RecordingSinks sinks;
    auto decoder = MakeComponent<CIlbcDecoder>();
    StartOn(*decoder, sinks);
    for (std::size_t i = 0; i < 5; ++i) decoder->Decode(packets[i].timestamp, packets[i].data);
    decoder->Decode(packets[6].timestamp, packets[6].data);  // the sixth frame was lost
    ASSERT_EQ(sinks.decoded.size(), 7U);

    // What the coder itself makes of the same frames and a lost one.
    IlbcDecoderState reference;
    ASSERT_TRUE(IlbcInitDecoderState(reference, kIlbcMode30, true));
    std::array<float, kIlbcFrameSamples> block{};
    for (std::size_t i = 0; i < 5; ++i) IlbcDecodeFrame(block, packets[i].data, reference, kIlbcNormalFrame);
    ASSERT_EQ(IlbcDecodeFrame(block, {}, reference, kIlbcLostFrame), static_cast<int>(kIlbcFrameSamples));
    for (std::size_t i = 0; i < kIlbcFrameSamples; i += 37)
        EXPECT_EQ(sinks.decoded[5].samples[i], static_cast<std::int16_t>(block[i])) << i;
    EXPECT_GT(Rms(sinks.decoded[5].samples), 500.0);
}

}  // namespace
}  // namespace ringwell::testing
