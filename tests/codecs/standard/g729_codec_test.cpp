#include "codecs/standard/g729_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"

namespace ringwell {
namespace {

using Frame = std::array<std::uint8_t, kG729FrameBytes>;
using Block = std::array<std::int16_t, kG729FrameSamples>;

std::vector<std::int16_t> Speech(const char* name) {
    auto speech = testing::DecodeSoundFile(testing::SpeechPromptPath(name, "wav"));
    EXPECT_TRUE(speech) << "ffmpeg and the recorded speech are needed for this test";
    return speech ? *speech : std::vector<std::int16_t>{};
}

std::vector<std::uint8_t> EncodeAll(G729EncoderState& state, std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at + kG729FrameSamples <= samples.size(); at += kG729FrameSamples) {
        Frame frame{};
        EXPECT_TRUE(G729EncodeSpeechFrame(state, samples.subspan(at).first<kG729FrameSamples>(), frame));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

std::vector<std::int16_t> DecodeAll(G729DecoderState& state, std::span<const std::uint8_t> bytes) {
    std::vector<std::int16_t> out;
    for (std::size_t at = 0; at + kG729FrameBytes <= bytes.size(); at += kG729FrameBytes) {
        Block block{};
        EXPECT_TRUE(G729DecodeSpeechFrame(state, bytes.subspan(at).first<kG729FrameBytes>(), false, block));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Two lines (or two members of a conference) coding at once must not disturb one another.
TEST(G729Codec, EachStateCodesOnItsOwn) {
    const auto a = Speech("conf-full");
    const auto b = Speech("activated");
    const std::size_t frames = std::min(a.size(), b.size()) / kG729FrameSamples;
    ASSERT_GT(frames, 100U);

    G729EncoderState soloA;
    G729EncoderState soloB;
    const auto expectedA = EncodeAll(soloA, std::span(a).first(frames * kG729FrameSamples));
    const auto expectedB = EncodeAll(soloB, std::span(b).first(frames * kG729FrameSamples));

    G729EncoderState lineA;
    G729EncoderState lineB;
    G729DecoderState decodeA;
    G729DecoderState decodeB;
    G729DecoderState soloDecoder;
    const auto expectedSamples = DecodeAll(soloDecoder, expectedA);
    std::vector<std::uint8_t> gotA;
    std::vector<std::uint8_t> gotB;
    std::vector<std::int16_t> samplesA;
    for (std::size_t f = 0; f < frames; ++f) {
        Frame frameA{};
        Frame frameB{};
        ASSERT_TRUE(G729EncodeSpeechFrame(lineA, std::span(a).subspan(f * 80).first<80>(), frameA));
        ASSERT_TRUE(G729EncodeSpeechFrame(lineB, std::span(b).subspan(f * 80).first<80>(), frameB));
        gotA.insert(gotA.end(), frameA.begin(), frameA.end());
        gotB.insert(gotB.end(), frameB.begin(), frameB.end());
        Block outA{};
        Block outB{};
        G729DecodeSpeechFrame(decodeA, frameA, false, outA);
        G729DecodeSpeechFrame(decodeB, frameB, false, outB);
        samplesA.insert(samplesA.end(), outA.begin(), outA.end());
    }
    EXPECT_EQ(gotA, expectedA);
    EXPECT_EQ(gotB, expectedB);
    EXPECT_EQ(samplesA, expectedSamples);
}

TEST(G729Codec, ResetStartsAfresh) {
    const auto speech = Speech("conf-full");
    ASSERT_GE(speech.size(), 1600U);
    G729EncoderState used;
    EncodeAll(used, std::span(speech).first(800));
    G729ResetEncoderState(used);
    G729EncoderState fresh;
    EXPECT_EQ(EncodeAll(used, std::span(speech).subspan(800, 800)),
              EncodeAll(fresh, std::span(speech).subspan(800, 800)));

    G729DecoderState decoder;
    const auto frames = EncodeAll(fresh, speech);
    DecodeAll(decoder, frames);
    G729InitDecoderState(decoder);
    G729DecoderState freshDecoder;
    EXPECT_EQ(DecodeAll(decoder, frames), DecodeAll(freshDecoder, frames));
}

TEST(G729Codec, FfmpegDecodesOurFramesIntoTheSpeech) {
    for (const char* name : {"conf-full", "activated"}) {
        const auto speech = Speech(name);
        G729EncoderState encoder;
        const auto coded = EncodeAll(encoder, speech);
        const auto raw = testing::RunFfmpeg({"-f", "g729", "-c:a", "g729"}, coded, {"-f", "s16le"});
        ASSERT_TRUE(raw) << "ffmpeg is needed for this test";
        const auto decoded = testing::AsSamples(*raw);
        ASSERT_GE(decoded.size(), speech.size() / 80 * 80 - 160) << name;
        EXPECT_GT(testing::EnvelopeCorrelation(speech, decoded), 0.85) << name;
        EXPECT_GT(testing::BestCorrelation(speech, decoded, 80), 0.7) << name;
        G729DecoderState decoder;
        EXPECT_GT(testing::Correlation(decoded, DecodeAll(decoder, coded)), 0.95) << name;
    }
}

TEST(G729Codec, BadAndRandomFramesDecodePromptly) {
    G729DecoderState decoder;
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        Frame frame{};
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
        Block out{};
        EXPECT_TRUE(G729DecodeSpeechFrame(decoder, frame, i % 5 == 0, out));
    }
}

}  // namespace
}  // namespace ringwell
