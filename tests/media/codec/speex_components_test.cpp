// Speex components: captured blocks larger than the input buffer taken in runs, every frame of a payload
// decoded, a bounded gap concealed, and the coder's own rounding.
#include "media/codec/speex_components.h"

#include <gtest/gtest.h>
#include <speex/speex.h>

#include "codec_test_support.h"
#include "media/codec/sample_conversion.h"

namespace ringwell::testing {
namespace {

std::vector<EncodedPacket> EncodeSpeech(std::size_t samples, const CodecComponentSettings& settings = {}) {
    RecordingSinks sinks;
    auto encoder = MakeComponent<CSpeexEncoder>(settings);
    StartOn(*encoder, sinks);
    const auto speech = Speechlike(samples);
    for (std::size_t at = 0; at < samples; at += 800)
        encoder->Encode(std::span(speech).subspan(at, std::min<std::size_t>(800, samples - at)), 0);
    return sinks.encoded;
}

TEST(SpeexEncoderTest, TakesWholeCapturedBlocks) {
    const auto packets = EncodeSpeech(1600);
    ASSERT_EQ(packets.size(), 10U);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].timestamp, 240U + 160U * i);
        EXPECT_EQ(packets[i].payloadType, PayloadType::Speex);
        EXPECT_EQ(packets[i].marker, i == 0);
        EXPECT_FALSE(packets[i].data.empty());
        EXPECT_LE(packets[i].data.size(), kSpeexMaxFrameBytes);
    }
}

// Payloads as a sender that puts several frames in each writes them: the frames' bits one after another,
// padded once at the end.
std::vector<std::vector<std::uint8_t>> MultiFramePayloads(std::size_t frames, int framesEach, int quality) {
    void* state = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    speex_encoder_ctl(state, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);
    const auto speech = Speechlike(frames * 160);
    std::vector<std::vector<std::uint8_t>> payloads;
    for (std::size_t frame = 0; frame < frames; frame += static_cast<std::size_t>(framesEach)) {
        speex_bits_reset(&bits);
        for (int k = 0; k < framesEach; ++k) {
            std::vector<float> in(160);
            const std::size_t at = (frame + static_cast<std::size_t>(k)) * 160;
            for (std::size_t i = 0; i < 160; ++i) in[i] = speech[at + i];
            speex_encode(state, in.data(), &bits);
        }
        std::vector<char> out(400);
        const int n = speex_bits_write(&bits, out.data(), static_cast<int>(out.size()));
        payloads.emplace_back(out.begin(), out.begin() + n);
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(state);
    return payloads;
}

TEST(SpeexDecoderTest, DecodesEveryFrameOfAPayload) {
    for (int framesEach : {1, 2, 3}) {
        for (int quality : {0, 1, 4, 8, 10}) {
            const auto payloads = MultiFramePayloads(12, framesEach, quality);
            RecordingSinks sinks;
            auto decoder = MakeComponent<CSpeexDecoder>();
            StartOn(*decoder, sinks);
            for (std::size_t i = 0; i < payloads.size(); ++i)
                decoder->Decode(static_cast<std::uint32_t>(240 + 160 * framesEach * static_cast<int>(i)),
                                payloads[i]);
            EXPECT_EQ(sinks.BlockCounts(), std::vector<int>(12, 160))
                << framesEach << " frames each, quality " << quality;
            const auto out = sinks.AllSamples();
            if (quality >= 4) {
                EXPECT_GT(Rms(std::span(out).subspan(800)), 1000.0) << "quality " << quality;
            }
        }
    }
}

TEST(SpeexDecoderTest, ConcealsABoundedGap) {
    const auto packets = EncodeSpeech(320);
    struct Case {
        std::uint32_t first;
        std::uint32_t lateBy;
        std::size_t blocks;
    };
    for (const Case& c : std::vector<Case>{{240, 320, 4},
                                           {240, 5000, 8},  // six concealed: 960 samples
                                           {240, 7000, 2},
                                           {0xFFFFFFA0U, 160, 3},
                                           {240, 0xFFFFFF00U, 2}}) {
        RecordingSinks sinks;
        auto decoder = MakeComponent<CSpeexDecoder>();
        StartOn(*decoder, sinks);
        decoder->Decode(c.first, packets[0].data);
        decoder->Decode(c.first + 160 + c.lateBy, packets[1].data);
        EXPECT_EQ(sinks.decoded.size(), c.blocks) << "late by " << c.lateBy;
    }
}

TEST(SpeexDecoderTest, RestartsWithAFreshCoder) {
    const auto packets = EncodeSpeech(160);
    RecordingSinks sinks;
    auto decoder = MakeComponent<CSpeexDecoder>();
    StartOn(*decoder, sinks);
    for (int i = 0; i < 3; ++i) {
        decoder->Stop();
        decoder->Start();  // each start opens the coder again; the one before is given back
        decoder->Decode(240, packets[0].data);
    }
    EXPECT_EQ(sinks.decoded.size(), 3U);
}

TEST(SampleConversionTest, RoundingAndClamping) {
    EXPECT_EQ(FloatToSampleRounded(40000.0F), 32000);
    EXPECT_EQ(FloatToSampleRounded(-40000.0F), -32000);
    EXPECT_EQ(FloatToSampleRounded(1.5F), 2);
    EXPECT_EQ(FloatToSampleRounded(-1.5F), -1);
    EXPECT_EQ(FloatToSampleTruncated(40000.0F), 32767);
    EXPECT_EQ(FloatToSampleTruncated(-40000.0F), -32768);
    EXPECT_EQ(FloatToSampleTruncated(-1.7F), -1);
}

}  // namespace
}  // namespace ringwell::testing
