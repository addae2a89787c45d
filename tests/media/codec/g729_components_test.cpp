// G.729 components: 10-byte frames gathered into packets, payloads decoded frame by frame with an
// optional silence description at the end, and a coder state of each component's own.
#include "media/codec/g729_components.h"

#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace ringwell::testing {
namespace {

CodecComponentSettings WithFramesPerPacket(std::uint32_t frames) {
    CodecComponentSettings settings;
    settings.g729FramesPerPacket = frames;
    return settings;
}

TEST(G729EncoderTest, GathersFramesIntoPackets) {
    struct Case {
        std::uint32_t framesPerPacket;
        std::size_t bytes;
        std::vector<std::uint32_t> timestamps;
    };
    for (const Case& c : std::vector<Case>{{1, 10, {80, 160, 240, 320}},
                                           {0, 10, {80, 160, 240, 320}},  // 0 means 1
                                           {2, 20, {80, 240}}}) {
        RecordingSinks sinks;
        auto encoder = MakeComponent<CG729Encoder>(WithFramesPerPacket(c.framesPerPacket));
        StartOn(*encoder, sinks);
        encoder->Encode(Speechlike(320), 0);
        EXPECT_EQ(sinks.Timestamps(), c.timestamps) << c.framesPerPacket;
        for (const auto& packet : sinks.encoded) {
            EXPECT_EQ(packet.data.size(), c.bytes);
            EXPECT_EQ(packet.payloadType, PayloadType::G729);
        }
        EXPECT_TRUE(sinks.encoded.front().marker);
    }
}

TEST(G729EncoderTest, ATalkSpurtEndsWithTheFramesInHand) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CG729Encoder>(WithFramesPerPacket(2));
    StartOn(*encoder, sinks);
    encoder->Encode(Speechlike(240), 0);  // one packet of two frames, one frame in hand
    encoder->EndTalkSpurt();
    ASSERT_EQ(sinks.encoded.size(), 2U);
    EXPECT_EQ(sinks.encoded[1].data.size(), 10U);
    EXPECT_EQ(sinks.encoded[1].timestamp, 240U);
    encoder->Encode(Speechlike(160), 400);
    ASSERT_EQ(sinks.encoded.size(), 3U);
    EXPECT_TRUE(sinks.encoded[2].marker);
    EXPECT_EQ(sinks.encoded[2].timestamp, 320U + 400U);
}

TEST(G729DecoderTest, PayloadLengths) {
    RecordingSinks source;
    auto encoder = MakeComponent<CG729Encoder>(WithFramesPerPacket(2));
    StartOn(*encoder, source);
    encoder->Encode(Speechlike(160), 0);
    const auto twoFrames = source.encoded.at(0).data;

    struct Case {
        std::size_t length;
        std::vector<int> counts;
    };
    for (const Case& c : std::vector<Case>{{20, {80, 80}},
                                           {22, {80, 80}},  // with a trailing silence description
                                           {15, {}},
                                           {2, {}}}) {
        RecordingSinks sinks;
        auto decoder = MakeComponent<CG729Decoder>();
        StartOn(*decoder, sinks);
        std::vector<std::uint8_t> payload = twoFrames;
        payload.resize(c.length, 0x12);
        decoder->Decode(0, payload);
        EXPECT_EQ(sinks.BlockCounts(), c.counts) << c.length;
    }
}

TEST(G729DecoderTest, TheFirstPayloadAfterStartFollowsThreeMissingFrames) {
    RecordingSinks sinks;
    auto decoder = MakeComponent<CG729Decoder>();
    StartOn(*decoder, sinks);
    const std::vector<std::uint8_t> frame(10, 0);
    decoder->Decode(800, frame);
    EXPECT_EQ(sinks.BlockCounts(), (std::vector<int>{-80, -80, -80, 80}));
}

TEST(G729ComponentsTest, EachComponentHasItsOwnCoderState) {
    const auto speech = Speechlike(1600);
    const auto other = Speechlike(1600, 3000);
    RecordingSinks alone;
    auto single = MakeComponent<CG729Encoder>(CodecComponentSettings{});
    StartOn(*single, alone);
    single->Encode(speech, 0);

    // Another line's encoder working in between changes nothing in the first one's packets.
    RecordingSinks first;
    RecordingSinks second;
    auto a = MakeComponent<CG729Encoder>(CodecComponentSettings{});
    auto b = MakeComponent<CG729Encoder>(CodecComponentSettings{});
    StartOn(*a, first);
    StartOn(*b, second);
    for (std::size_t at = 0; at < 1600; at += 80) {
        a->Encode(std::span(speech).subspan(at, 80), 0);
        b->Encode(std::span(other).subspan(at, 80), 0);
    }
    ASSERT_EQ(first.encoded.size(), alone.encoded.size());
    for (std::size_t i = 0; i < alone.encoded.size(); ++i)
        EXPECT_EQ(first.encoded[i].data, alone.encoded[i].data) << i;

    // And the same for two decoders.
    RecordingSinks decodedAlone;
    RecordingSinks decodedFirst;
    RecordingSinks decodedSecond;
    auto d0 = MakeComponent<CG729Decoder>();
    auto d1 = MakeComponent<CG729Decoder>();
    auto d2 = MakeComponent<CG729Decoder>();
    StartOn(*d0, decodedAlone);
    StartOn(*d1, decodedFirst);
    StartOn(*d2, decodedSecond);
    for (std::size_t i = 0; i < alone.encoded.size(); ++i) {
        d0->Decode(alone.encoded[i].timestamp, alone.encoded[i].data);
        d1->Decode(alone.encoded[i].timestamp, alone.encoded[i].data);
        d2->Decode(second.encoded[i].timestamp, second.encoded[i].data);
    }
    EXPECT_EQ(decodedFirst.AllSamples(), decodedAlone.AllSamples());
    EXPECT_GT(Rms(decodedAlone.AllSamples()), 1000.0);
}

}  // namespace
}  // namespace ringwell::testing
