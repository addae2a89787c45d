#include "codecs/standard/ilbc_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"

namespace ringwell {
namespace {

std::vector<std::uint8_t> EncodeAll(IlbcEncoderState& state, std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> out;
    const auto block = static_cast<std::size_t>(state.blockLength);
    std::vector<float> input(block);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(state.frameBytes));
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
        for (std::size_t i = 0; i < block; ++i) input[i] = samples[at + i];
        EXPECT_EQ(IlbcEncodeFrame(frame, input, state), state.frameBytes);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

std::vector<std::int16_t> DecodeAll(IlbcDecoderState& state, std::span<const std::uint8_t> bytes) {
    std::vector<std::int16_t> out;
    const auto frameBytes = static_cast<std::size_t>(state.frameBytes);
    std::vector<float> block(static_cast<std::size_t>(state.blockLength));
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        EXPECT_EQ(IlbcDecodeFrame(block, bytes.subspan(at, frameBytes), state, kIlbcNormalFrame),
                  state.blockLength);
        for (const float sample : block) out.push_back(static_cast<std::int16_t>(sample));
    }
    return out;
}

class IlbcModes : public ::testing::TestWithParam<int> {};

TEST(SpeechMeasures, AnotherPromptIsNotTheSameSpeech) {
    const auto a = testing::DecodeSoundFile(testing::SpeechPromptPath("conf-full", "wav"));
    const auto b = testing::DecodeSoundFile(testing::SpeechPromptPath("activated", "wav"));
    ASSERT_TRUE(a && b) << "ffmpeg and the recorded speech are needed for this test";
    EXPECT_LT(testing::EnvelopeCorrelation(*a, *b), 0.5);
    EXPECT_LT(testing::BestCorrelation(*a, *b, 90), 0.3);
}

TEST_P(IlbcModes, FfmpegDecodesOurFramesIntoTheSpeech) {
    const int mode = GetParam();
    IlbcEncoderState encoder;
    ASSERT_TRUE(IlbcInitEncoderState(encoder, mode));
    EXPECT_EQ(encoder.blockLength, mode == 20 ? 160 : 240);
    EXPECT_EQ(encoder.frameBytes, mode == 20 ? 38 : 50);
    for (const char* name : {"conf-full", "activated"}) {
        const auto speech = testing::DecodeSoundFile(testing::SpeechPromptPath(name, "wav"));
        ASSERT_TRUE(speech) << "ffmpeg and the recorded speech are needed for this test";
        ASSERT_TRUE(IlbcInitEncoderState(encoder, mode));
        const auto coded = EncodeAll(encoder, *speech);

        // ffmpeg reads iLBC from its storage format: a mode line, then the frames.
        const std::string header = "#!iLBC" + std::to_string(mode) + "\n";
        std::vector<std::uint8_t> file(header.begin(), header.end());
        file.insert(file.end(), coded.begin(), coded.end());
        const auto raw = testing::RunFfmpeg({"-f", "ilbc", "-c:a", "ilbc"}, file, {"-f", "s16le"});
        ASSERT_TRUE(raw) << "ffmpeg is needed for this test";
        const auto decoded = testing::AsSamples(*raw);
        const std::size_t block = static_cast<std::size_t>(encoder.blockLength);
        ASSERT_EQ(decoded.size(), speech->size() / block * block) << name;
        // A low-rate codec keeps the speech more than its waveform: the loudness contour must follow the
        // speech closely (another prompt scores about 0.3), the waveform loosely.
        EXPECT_GT(testing::EnvelopeCorrelation(*speech, decoded), 0.7) << name;
        EXPECT_GT(testing::BestCorrelation(*speech, decoded, 8), 0.4) << name;

        // The coder's own decoder, whose enhancer delays its output by 40 samples in each 80, hears the
        // frames as ffmpeg does.
        IlbcDecoderState decoder;
        ASSERT_TRUE(IlbcInitDecoderState(decoder, mode, true));
        const auto ours = DecodeAll(decoder, coded);
        EXPECT_GT(testing::EnvelopeCorrelation(*speech, ours), 0.9) << name;
        EXPECT_GT(testing::BestCorrelation(*speech, ours, 90), 0.7) << name;
        EXPECT_GT(testing::BestCorrelation(decoded, ours, 90), 0.6) << name;
    }
}

TEST_P(IlbcModes, LostFramesWrongSizesAndRandomFrames) {
    const int mode = GetParam();
    IlbcDecoderState decoder;
    ASSERT_TRUE(IlbcInitDecoderState(decoder, mode, true));
    std::vector<float> block(240);
    EXPECT_EQ(IlbcDecodeFrame(block, {}, decoder, kIlbcLostFrame), decoder.blockLength);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(decoder.frameBytes) + 1);
    EXPECT_EQ(IlbcDecodeFrame(block, frame, decoder, kIlbcNormalFrame), 0);
    EXPECT_EQ(IlbcDecodeFrame(std::span(block).first(10), std::span(frame).first(frame.size() - 1), decoder,
                              kIlbcNormalFrame),
              0);
    std::mt19937 random(static_cast<unsigned>(mode));
    frame.pop_back();
    for (int i = 0; i < 500; ++i) {
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
        EXPECT_LE(IlbcDecodeFrame(block, frame, decoder, kIlbcNormalFrame), decoder.blockLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, IlbcModes, ::testing::Values(20, 30));

TEST(IlbcCodec, OnlyTwentyAndThirtyMillisecondModes) {
    IlbcEncoderState encoder;
    IlbcDecoderState decoder;
    EXPECT_FALSE(IlbcInitEncoderState(encoder, 25));
    EXPECT_FALSE(IlbcInitDecoderState(decoder, 0, true));
    std::vector<float> block(240);
    std::vector<std::uint8_t> frame(50);
    EXPECT_EQ(IlbcEncodeFrame(frame, block, encoder), 0);
    EXPECT_EQ(IlbcDecodeFrame(block, frame, decoder, kIlbcNormalFrame), 0);
}

}  // namespace
}  // namespace ringwell
