#include "codecs/voice/gsm_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"
#include "codecs/voice/gsm_frame.h"

namespace ringwell {
namespace {

using Frame = std::array<std::uint8_t, kGsmFrameBytes>;
using Block = std::array<std::int16_t, kGsmFrameSamples>;

std::vector<std::int16_t> DecodeAll(std::span<const std::uint8_t> bytes) {
    GsmState state;
    std::vector<std::int16_t> out;
    for (std::size_t at = 0; at + kGsmFrameBytes <= bytes.size(); at += kGsmFrameBytes) {
        Block block{};
        EXPECT_EQ(GsmDecodeFrame(state, bytes.subspan(at).first<kGsmFrameBytes>(), block), kGsmFrameSamples);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<std::uint8_t> EncodeAll(std::span<const std::int16_t> samples) {
    GsmState state;
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at + kGsmFrameSamples <= samples.size(); at += kGsmFrameSamples) {
        Frame frame{};
        EXPECT_EQ(GsmEncodeFrame(state, samples.subspan(at).first<kGsmFrameSamples>(), frame),
                  kGsmFrameBytes);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(GsmCodec, SilenceCodesToSignedFramesAndBackToNearSilence) {
    GsmState encoder;
    GsmState decoder;
    const Block silence{};
    for (int i = 0; i < 5; ++i) {
        Frame frame{};
        ASSERT_EQ(GsmEncodeFrame(encoder, silence, frame), kGsmFrameBytes);
        EXPECT_EQ(frame[0] >> 4, 0xD);
        Block out{};
        ASSERT_EQ(GsmDecodeFrame(decoder, frame, out), kGsmFrameSamples);
        for (const std::int16_t sample : out) EXPECT_LE(std::abs(sample), 64);
    }
}

TEST(GsmCodec, FrameWithoutSignatureDecodesToNothing) {
    GsmState decoder;
    Frame frame{};
    frame[0] = 0xC0;
    Block out;
    out.fill(123);
    EXPECT_EQ(GsmDecodeFrame(decoder, frame, out), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 123; }));
}

TEST(GsmCodec, RandomFramesStayWithinFullScaleWithoutWrapping) {
    std::mt19937 random(7);
    GsmState decoder;
    for (int i = 0; i < 500; ++i) {
        Frame frame{};
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
        frame[0] = static_cast<std::uint8_t>(0xD0 | (frame[0] & 0x0F));
        Block out{};
        ASSERT_EQ(GsmDecodeFrame(decoder, frame, out), kGsmFrameSamples);
        for (const std::int16_t sample : out) {
            EXPECT_LE(sample, 32760);
            EXPECT_EQ(sample & 7, 0);
        }
    }
}

TEST(GsmCodec, LagOutsideRangeReusesThePreviousLag) {
    gsm::FrameParameters parameters;
    parameters.larc = {40, 20, 10, 8, 4, 4, 2, 2};
    for (std::size_t j = 0; j < 4; ++j) {
        parameters.gain[j] = 3;
        parameters.grid[j] = static_cast<std::int16_t>(j);
        parameters.blockMaximum[j] = 40;
        parameters.pulses[j] = {1, 6, 2, 5, 3, 4, 0, 7, 1, 6, 2, 5, 3};
    }
    const auto decode = [](GsmState& state, gsm::FrameParameters p, std::int16_t lag) {
        p.lag.fill(lag);
        Frame frame{};
        gsm::PackFrame(p, frame);
        Block out{};
        GsmDecodeFrame(state, frame, out);
        return out;
    };
    GsmState fresh;
    GsmState fresh40;
    EXPECT_EQ(decode(fresh, parameters, 0), decode(fresh40, parameters, 40));

    GsmState a;
    GsmState b;
    decode(a, parameters, 100);
    decode(b, parameters, 100);
    EXPECT_EQ(decode(a, parameters, 127), decode(b, parameters, 100));
}

TEST(GsmCodec, ReducedSearchOnSilentResidualChoosesLag40) {
    GsmState encoder;
    const int on = 1;
    EXPECT_EQ(GsmSetOption(encoder, kGsmOptionReducedLagSearch, &on), 0);
    EXPECT_EQ(GsmSetOption(encoder, kGsmOptionReducedLagSearch, nullptr), 1);
    EXPECT_EQ(GsmSetOption(encoder, 1, &on), -1);
    Frame frame{};
    GsmEncodeFrame(encoder, Block{}, frame);
    const auto parameters = gsm::UnpackFrame(frame);
    ASSERT_TRUE(parameters);
    for (const std::int16_t lag : parameters->lag) EXPECT_EQ(lag, 40);
}

// The shipped prompts were coded by an outside encoder; ffmpeg's own decoder gives the reference speech.
// Our arithmetic differs from the standard's in stated points, so the match is close, not exact.
TEST(GsmCodec, DecodesRecordedPromptsAsFfmpegDoes) {
    for (const char* name : {"activated", "conf-full", "agent-loggedoff", "conf-getconfno"}) {
        const std::string path = testing::SpeechPromptPath(name, "gsm");
        const std::vector<std::uint8_t> coded = ReadFile(path);
        ASSERT_GE(coded.size(), 33U * 50) << path;
        const auto reference = testing::DecodeSoundFile(path);
        ASSERT_TRUE(reference) << "ffmpeg is needed for this test";
        const std::vector<std::int16_t> ours = DecodeAll(coded);
        ASSERT_EQ(ours.size(), reference->size()) << name;
        EXPECT_GT(testing::SnrDb(*reference, ours), 15.0) << name;
        EXPECT_GT(testing::Correlation(*reference, ours), 0.98) << name;
    }
}

TEST(GsmCodec, FfmpegDecodesOurFramesIntoTheSpeech) {
    for (const char* name : {"activated", "conf-full"}) {
        const auto speech = testing::DecodeSoundFile(testing::SpeechPromptPath(name, "wav"));
        ASSERT_TRUE(speech) << "ffmpeg and the recorded speech are needed for this test";
        const std::vector<std::uint8_t> coded = EncodeAll(*speech);
        const auto raw = testing::RunFfmpeg({"-f", "gsm", "-c:a", "gsm"}, coded, {"-f", "s16le"});
        ASSERT_TRUE(raw) << "ffmpeg is needed for this test";
        const std::vector<std::int16_t> decoded = testing::AsSamples(*raw);
        ASSERT_EQ(decoded.size(), speech->size() / kGsmFrameSamples * kGsmFrameSamples);
        EXPECT_GT(testing::SnrDb(*speech, decoded), 8.0) << name;
        EXPECT_GT(testing::Correlation(*speech, decoded), 0.93) << name;
        // And our decoder hears the same frames as ffmpeg does.
        EXPECT_GT(testing::Correlation(decoded, DecodeAll(coded)), 0.98) << name;
    }
}

}  // namespace
}  // namespace ringwell
