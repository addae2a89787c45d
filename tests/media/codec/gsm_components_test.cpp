// GSM components: 33-byte frames sent one to a packet, and payloads decoded frame by frame, each frame
// shown to the coder on its own.
#include "media/codec/gsm_components.h"

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "core/memory/vs_buffer.h"

namespace ringwell::testing {
namespace {

// The payload in a heap block of exactly its size, so that a read past its end shows.
std::vector<std::uint8_t> Joined(const std::vector<EncodedPacket>& packets, std::size_t first,
                                 std::size_t n) {
    std::vector<std::uint8_t> joined;
    for (std::size_t i = first; i < first + n; ++i)
        joined.insert(joined.end(), packets[i].data.begin(), packets[i].data.end());
    return joined;
}

TEST(GsmEncoderTest, SendsFivePacketsForACapturedBlock) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CGsmEncoder>();
    StartOn(*encoder, sinks);
    encoder->Encode(Speechlike(800), 0);
    ASSERT_EQ(sinks.encoded.size(), 5U);
    EXPECT_EQ(sinks.Timestamps(), (std::vector<std::uint32_t>{160, 320, 480, 640, 800}));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sinks.encoded[i].data.size(), kGsmFrameBytes);
        EXPECT_EQ(sinks.encoded[i].payloadType, PayloadType::Gsm);
        EXPECT_EQ(sinks.encoded[i].marker, i == 0);
    }
    encoder->EndTalkSpurt();
    encoder->Encode(Speechlike(160), 320);
    ASSERT_EQ(sinks.encoded.size(), 6U);
    EXPECT_TRUE(sinks.encoded[5].marker);
    EXPECT_EQ(sinks.encoded[5].timestamp, 960U + 320U);
}

TEST(GsmDecoderTest, DecodesEveryWholeFrameAndCarriesTheSpeech) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CGsmEncoder>();
    StartOn(*encoder, sinks);
    const auto speech = Speechlike(1600);
    encoder->Encode(speech, 0);
    const auto packets = sinks.encoded;
    ASSERT_EQ(packets.size(), 10U);

    sinks.Clear();
    auto decoder = MakeComponent<CGsmDecoder>();
    StartOn(*decoder, sinks);
    for (std::size_t i = 0; i < 10; i += 2) {
        const auto pair = Joined(packets, i, 2);
        auto heap = *CVsBuffer::CopyOf(std::as_bytes(std::span(pair)));
        decoder->Decode(packets[i].timestamp,
                        {reinterpret_cast<const std::uint8_t*>(heap.data()), heap.size()});
    }
    EXPECT_EQ(sinks.BlockCounts(), std::vector<int>(10, 160));
    const auto out = sinks.AllSamples();
    EXPECT_GT(Rms(std::span(out).subspan(320)), 0.5 * Rms(std::span(speech).subspan(320)));

    // 40 bytes hold one frame; the 7 after it are ignored.
    sinks.Clear();
    auto partial = Joined(packets, 0, 2);
    partial.resize(40);
    decoder->Decode(packets[0].timestamp + 1600, partial);
    EXPECT_EQ(sinks.BlockCounts(), std::vector<int>{160});
}

}  // namespace
}  // namespace ringwell::testing
