#include "codecs/voice/adpcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"
#include "codecs/voice/voice_packet.h"

namespace ringwell {
namespace {

// Reconstructs what the encoder's predictor held after each sample, by running the decoder alongside.
std::vector<std::int16_t> Decode(std::span<const std::uint8_t> codes, AdpcmState state, std::size_t count) {
    std::vector<std::int16_t> out(count);
    out.resize(AdpcmDecode(codes, out, state));
    return out;
}

TEST(Adpcm, ZerosStayZeroAndFullScaleSaturates) {
    AdpcmState state;
    const std::vector<std::int16_t> zeros(160, 0);
    std::vector<std::uint8_t> codes(80);
    ASSERT_EQ(AdpcmEncode(zeros, codes, state), 80U);
    for (const std::uint8_t byte : codes) {
        EXPECT_EQ(byte & 0x77, 0);  // magnitude bits of both codes
    }
    const auto back = Decode(codes, AdpcmState{}, 160);
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](std::int16_t s) { return s == 0; }));

    AdpcmState loud;
    const std::vector<std::int16_t> top(400, 32767);
    std::vector<std::uint8_t> loudCodes(200);
    AdpcmEncode(top, loudCodes, loud);
    EXPECT_EQ(loud.predicted, 32767);
    const auto loudBack = Decode(loudCodes, AdpcmState{}, 400);
    EXPECT_EQ(loudBack.back(), 32767);
    EXPECT_TRUE(std::all_of(loudBack.begin(), loudBack.end(), [](std::int16_t s) { return s >= 0; }));

    const std::vector<std::int16_t> bottom(400, -32768);
    AdpcmEncode(bottom, loudCodes, loud);
    EXPECT_EQ(loud.predicted, -32768);
}

TEST(Adpcm, IndexStaysInTableForAnyCodesAndDecoderFollowsEncoder) {
    std::mt19937 random(5);
    std::vector<std::uint8_t> codes(4000);
    for (auto& c : codes) c = static_cast<std::uint8_t>(random());
    AdpcmState state{0, 88};
    std::vector<std::int16_t> out(8000);
    std::size_t at = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        at += AdpcmDecode(std::span(codes).subspan(i, 1), std::span(out).subspan(at), state);
        ASSERT_GE(state.stepIndex, 0);
        ASSERT_LE(state.stepIndex, kAdpcmMaxStepIndex);
    }

    // Speech-like input: a decoder started from the encoder's state before a block reproduces the block.
    std::vector<std::int16_t> input(1000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<std::int16_t>(9000 * std::sin(0.07 * static_cast<double>(i)) +
                                             static_cast<double>(random() % 2000) - 1000);
    }
    AdpcmState encoder;
    std::vector<std::uint8_t> first(250), second(250);
    AdpcmEncode(std::span(input).first(500), first, encoder);
    const AdpcmState middle = encoder;
    AdpcmEncode(std::span(input).subspan(500), second, encoder);
    const auto decoded = Decode(second, middle, 500);
    AdpcmState replay = middle;
    std::vector<std::int16_t> again(500);
    AdpcmDecode(second, again, replay);
    EXPECT_EQ(replay.predicted, encoder.predicted);
    EXPECT_EQ(replay.stepIndex, encoder.stepIndex);
    EXPECT_EQ(decoded, again);
    EXPECT_GT(testing::SnrDb(std::span(input).subspan(500), decoded), 15.0);
}

TEST(Adpcm, OddPacketWritesOnlyItsSamplesAndBadStepIndexIsRefused) {
    auto encoder = VoiceEncoderStateNew();
    ASSERT_EQ(VoiceEncoderSelect(*encoder, 4), 0);
    std::vector<std::int16_t> input(241);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::int16_t>(i * 100);
    std::vector<std::uint8_t> packet(300);
    EXPECT_EQ(VoicePacketEncode(std::span(packet).first(5 + 5 + 120), input, nullptr, *encoder), 0U);
    const std::size_t length = VoicePacketEncode(packet, input, nullptr, *encoder);
    ASSERT_EQ(length, 5U + 5 + 121);
    EXPECT_EQ(packet[length - 1] & 0x0F, 0);

    auto decoder = VoiceDecoderStateNew();
    std::vector<std::int16_t> out(300, 7);
    ASSERT_EQ(VoicePacketDecode(std::span(packet).first(length), out, nullptr, *decoder), 241U);
    EXPECT_EQ(out[241], 7);  // the unused low half of the last byte is not a sample
    // Exactly room for the count is enough.
    auto tight = VoiceDecoderStateNew();
    std::vector<std::int16_t> exact(241);
    EXPECT_EQ(VoicePacketDecode(std::span(packet).first(length), exact, nullptr, *tight), 241U);

    // A step index past the table is not ours: the packet is refused.
    auto bad =
        std::vector<std::uint8_t>(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(length));
    bad[9] = 89;
    auto other = VoiceDecoderStateNew();
    EXPECT_EQ(VoicePacketDecode(bad, out, nullptr, *other), 0U);
    bad[9] = 255;
    EXPECT_EQ(VoicePacketDecode(bad, out, nullptr, *other), 0U);
}

// ffmpeg's decoder for this layout (two codes a byte, high nibble first, from a zero state) decodes our codes
// to the very samples that our decoder gives.
TEST(Adpcm, OutsideDecoderAgreesOnSpeech) {
    const auto speech = testing::DecodeSoundFile(testing::SpeechPromptPath("demo-congrats", "wav"));
    ASSERT_TRUE(speech) << "recorded speech prompts are missing, or ffmpeg is";
    const auto samples = std::span(*speech).first(speech->size() & ~std::size_t{1});
    AdpcmState state;
    std::vector<std::uint8_t> codes(samples.size() / 2);
    AdpcmEncode(samples, codes, state);
    const auto ours = Decode(codes, AdpcmState{}, samples.size());

    std::vector<std::uint8_t> file = {'K', 'V', 'A', 'G'};
    const auto put32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(codes.size()));
    put32(8000);
    file.push_back(0);
    file.push_back(0);  // mono
    file.insert(file.end(), codes.begin(), codes.end());
    const auto raw = testing::RunFfmpeg({"-f", "kvag"}, file, {"-f", "s16le"});
    ASSERT_TRUE(raw) << "ffmpeg could not decode the codes";
    const auto theirs = testing::AsSamples(*raw);
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_EQ(theirs, ours);
    EXPECT_GT(testing::SnrDb(samples, ours), 15.0);
}

}  // namespace
}  // namespace ringwell
