#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "codecs/voice/mix_sample_buffers.h"
#include "codecs/voice/voice_factories.h"

namespace ringwell {
namespace {

TEST(VoiceActivityDetectorTest, QuietBlocksBecomeSilenceAfterTheHangover) {
    auto detector = CreateVoiceActivityDetector(400, 100);
    ASSERT_TRUE(detector);
    const std::vector<std::int16_t> loud(160, 500);
    const std::vector<std::int16_t> quiet(160, 50);
    int level = -1;
    EXPECT_EQ(detector->Process(loud, &level), 1);
    EXPECT_EQ(level, 500);
    EXPECT_EQ(detector->Process(quiet, &level), 1);  // 400 left
    EXPECT_EQ(level, 50);
    EXPECT_EQ(detector->Process(quiet, nullptr), 1);  // 240 left
    EXPECT_EQ(detector->Process(quiet, nullptr), 1);  // 80 left
    EXPECT_EQ(detector->Process(quiet, nullptr), 0);
    // An empty block has level 0 and divides by nothing.
    EXPECT_EQ(detector->Process({}, &level), 0);
    EXPECT_EQ(level, 0);

    // A loud 400 Hz tone that starts at zero crosses zero on every tenth sample; it is still voice.
    std::vector<std::int16_t> tone(160);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(
            12000 * std::sin(2 * std::numbers::pi * 400 * static_cast<double>(i) / 8000));
    detector->Hold(false, 0);
    EXPECT_EQ(detector->Process(tone, &level), 1);
    EXPECT_NEAR(level, 7576, 1);  // 12000 times the mean of |sin| over the twenty samples of a period

    detector->Hold(true, 0);
    EXPECT_EQ(detector->Remaining(), 400);
    EXPECT_EQ(detector->Countdown(300), 1);
    EXPECT_EQ(detector->Countdown(300), 1);
    EXPECT_EQ(detector->Countdown(300), 0);
    detector->Hold(true, 960);
    EXPECT_EQ(detector->Remaining(), 960);
    detector->Hold(false, 960);
    EXPECT_EQ(detector->Remaining(), 0);

    detector->Close();
    EXPECT_EQ(detector->Process(quiet, nullptr), 1);
    EXPECT_EQ(detector->Countdown(10), 1);
}

TEST(VoiceGainControlTest, LoudSampleLowersTheGainBeforeItIsScaled) {
    auto gain = CreateVoiceGainControl(0.8F);
    ASSERT_TRUE(gain);
    std::vector<std::int16_t> samples = {1000, 30000, 1000};
    EXPECT_EQ(gain->Process(samples), 1);
    const float expected = 0.95F * 0.8F * 32767.0F / 30000.0F;
    EXPECT_FLOAT_EQ(gain->Gain(), expected);
    EXPECT_EQ(samples[0], 1000);
    EXPECT_EQ(samples[1], static_cast<std::int16_t>(30000 * expected));
    EXPECT_EQ(samples[2], static_cast<std::int16_t>(1000 * expected));

    // Quiet blocks never raise the gain; a closed control leaves samples alone.
    auto quiet = CreateVoiceGainControl(3.0F);  // target clamped to 1.0
    std::vector<std::int16_t> soft(800 * 30, 200);
    quiet->Process(soft);
    EXPECT_FLOAT_EQ(quiet->Gain(), 1.0F);
    quiet->Close();
    std::vector<std::int16_t> untouched = {32767};
    EXPECT_EQ(quiet->Process(untouched), 1);
    EXPECT_EQ(untouched[0], 32767);
}

TEST(VoiceGainControlTest, SpeechAboveTheQuietPeakIsApproached) {
    auto gain = CreateVoiceGainControl(0.5F);
    std::vector<std::int16_t> block(800, 2000);
    block[10] = 4000;
    gain->Process(block);
    // Wanted 0.95 * 16383.5 / 4000; approached by a twentieth from 1.0.
    const float wanted = 0.95F * 0.5F * 32767.0F / 4000.0F;
    EXPECT_NEAR(gain->Gain(), 1.0F + (wanted - 1.0F) * 0.05F, 1e-4);
}

TEST(VoiceLossConcealerTest, RepeatsHistoryThenMatchesThenRamps) {
    auto concealer = CreateVoiceLossConcealer(960, 6000);
    ASSERT_TRUE(concealer);
    std::vector<std::int16_t> history(100);
    for (std::size_t i = 0; i < history.size(); ++i) history[i] = static_cast<std::int16_t>((i % 20) * 100);
    concealer->AddHistory(history);
    std::vector<std::int16_t> out(250);
    concealer->Conceal(out);
    EXPECT_EQ(concealer->Concealed(), 250U);
    // The history twice over (after the ramp at the start)...
    for (std::size_t i = 20; i < 200; ++i) EXPECT_EQ(out[i], history[i % 100]) << i;
    // ...then 50 samples from the point that best meets the newest sample (1900): 50 before it lies 900, and
    // looking back finds 1900 ten samples earlier.
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(out[200 + i], history[39 + i]) << i;
    EXPECT_EQ(out[200], 1900);
    // The ramp starts at the newest history sample and reaches the first turning point (index 19, 1900).
    EXPECT_EQ(out[0], 1900);
    EXPECT_EQ(out[19], 1900);
}

TEST(VoiceLossConcealerTest, EdgeCases) {
    auto concealer = CreateVoiceLossConcealer(8, 6000);
    std::vector<std::int16_t> out(5, 9);
    concealer->Conceal(out);
    EXPECT_EQ(out, std::vector<std::int16_t>(5, 0));

    // Only the last capacity samples are kept.
    std::vector<std::int16_t> history(20);
    std::iota(history.begin(), history.end(), std::int16_t{1});
    concealer->AddHistory(history);
    EXPECT_EQ(concealer->Fill(), 8U);
    std::vector<std::int16_t> eight(8);
    concealer->Conceal(eight);
    EXPECT_EQ(eight[7], 20);

    // A single sample is concealed without reading past it.
    std::vector<std::int16_t> one(1, 0);
    concealer->Conceal(one);
    EXPECT_NE(one[0], 0);

    EXPECT_FALSE(CreateVoiceLossConcealer(0, 6000));
}

TEST(VoiceResamplerTest, ConvertsByLinearInterpolation) {
    auto up = CreateVoiceResampler(8000, 16000);
    ASSERT_TRUE(up);
    const std::vector<std::int16_t> in = {0, 100, 200, 300, 400};
    std::vector<std::int16_t> out(20);
    std::size_t consumed = 0;
    std::size_t written = 0;
    EXPECT_EQ(up->Process(in, out, consumed, written), 0);
    EXPECT_EQ(consumed, 5U);
    ASSERT_GE(written, 8U);
    for (std::size_t i = 0; i < written; ++i) EXPECT_EQ(out[i], static_cast<std::int16_t>(50 * i)) << i;

    auto down = CreateVoiceResampler(16000, 8000);
    const std::vector<std::int16_t> ramp = {0, 10, 20, 30, 40, 50, 60, 70};
    EXPECT_EQ(down->Process(ramp, out, consumed, written), 0);
    ASSERT_GE(written, 3U);
    for (std::size_t i = 0; i < written; ++i) EXPECT_EQ(out[i], static_cast<std::int16_t>(20 * i)) << i;

    EXPECT_FALSE(CreateVoiceResampler(0, 8000));
    EXPECT_FALSE(CreateVoiceResampler(8000, 0));
    down->Close();
    EXPECT_EQ(down->Process(ramp, out, consumed, written), 1);
}

TEST(MixSampleBuffersTest, SumsAndSaturates) {
    const std::vector<std::int16_t> a = {30000, -30000, 5};
    const std::vector<std::int16_t> b = {10000, -10000, 5};
    const std::vector<std::int16_t> c = {1, 1};
    const std::array<std::span<const std::int16_t>, 3> inputs = {a, b, c};
    std::vector<std::int16_t> out(3, 77);
    MixSampleBuffers(out, inputs);
    EXPECT_EQ(out, (std::vector<std::int16_t>{32767, -32768, 10}));
    MixSampleBuffers(out, {});
    EXPECT_EQ(out, (std::vector<std::int16_t>(3, 0)));
}

}  // namespace
}  // namespace ringwell
