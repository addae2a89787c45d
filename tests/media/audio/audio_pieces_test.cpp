// The building blocks of the audio manager: volume, rate conversion, tones and digits, stored messages,
// the playout queue, the meters and the device statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "media/audio/audio_device.h"
#include "media/audio/audio_fakes.h"
#include "media/audio/audio_meters.h"
#include "media/audio/call_progress_tones.h"
#include "media/audio/digit_queue.h"
#include "media/audio/playout_queue.h"
#include "media/audio/rate_converter.h"
#include "media/audio/sample_volume.h"
#include "media/audio/tone_tables.h"
#include "media/audio/voice_message.h"

namespace ringwell {
namespace {

using Block = std::array<std::int16_t, kAudioBlockSamples>;

TEST(SampleVolume, ScalesByPercentAndSaturates) {
    struct Case {
        std::uint32_t percent;
        std::int16_t in;
        std::int16_t out;
    };
    const Case cases[] = {
        {100, 12345, 12345}, {50, 1000, 500},       {0, 30000, 0},       {150, 1000, 1500},
        {200, 20000, 32767}, {200, -20000, -32768}, {1000, 4000, 32767}, {101, 25600, 25900},
    };
    for (const Case& c : cases) {
        std::int16_t sample = c.in;
        ApplyVolume(std::span(&sample, 1), c.percent);
        EXPECT_EQ(sample, c.out) << c.percent << "% of " << c.in;
    }
    EXPECT_EQ(VolumeFactor(1), 3);
    EXPECT_EQ(VolumeFactor(50), 128);
    EXPECT_EQ(VolumeFactor(99), 253);
    EXPECT_EQ(VolumeFactor(250), 640);
}

TEST(RateConverter, KeepsASteadySignalAndTheRatio) {
    const std::vector<std::int16_t> in(800, 1000);
    for (const auto& [from, to] :
         {std::pair{8000U, 16000U}, {16000U, 8000U}, {44100U, 8000U}, {8000U, 48000U}}) {
        RateConverter converter;
        converter.SetRates(from, to);
        std::vector<std::int16_t> out;
        for (int round = 0; round < 3; ++round) converter.Convert(1000000, in, out);
        const double expected = 2400.0 * to / from;
        EXPECT_NEAR(static_cast<double>(out.size()), expected, 2.0) << from << " to " << to;
        // After the first interpolated sample (from the silence before the stream) the level holds.
        for (std::size_t i = 8; i < out.size(); ++i) ASSERT_NEAR(out[i], 1000, 1) << i;
    }
}

TEST(DigitQueue, EveryDigitSoundsForAtLeastOneBlockAndIsFollowedByAGap) {
    struct Case {
        std::int32_t toneLength;
        std::uint32_t toneBlocks;
    };
    for (const Case c : {Case{800, 1}, Case{0, 1}, Case{16000, 10}, Case{32000, 20}}) {
        ASSERT_EQ(DigitToneBlocks(c.toneLength), c.toneBlocks);
        DigitQueue queue;
        ASSERT_TRUE(queue.Append(5));
        ASSERT_TRUE(queue.Append(5));
        int toneBlocks = 0;
        int gapBlocks = 0;
        int firsts = 0;
        while (!queue.empty()) {
            Block block{};
            if (queue.NextBlock(block, c.toneBlocks)) ++firsts;
            const bool silent =
                std::all_of(block.begin(), block.end(), [](std::int16_t s) { return s == 0; });
            (silent ? gapBlocks : toneBlocks)++;
        }
        EXPECT_EQ(firsts, 2) << c.toneLength;
        EXPECT_EQ(toneBlocks, 2 * static_cast<int>(c.toneBlocks)) << c.toneLength;
        EXPECT_EQ(gapBlocks, 2) << c.toneLength;
    }
    DigitQueue queue;
    EXPECT_FALSE(queue.Append(12));
    EXPECT_TRUE(queue.empty());
}

TEST(ToneTables, DigitsAreTheKeypadPairs) {
    const auto expected = [](double low, double high, int n) {
        const double t = n / 8000.0;
        return std::lround(8191 * std::sin(2 * std::numbers::pi * high * t) +
                           6488 * std::sin(2 * std::numbers::pi * low * t));
    };
    struct Case {
        std::uint32_t code;
        double low;
        double high;
    };
    for (const Case c : {Case{0, 941, 1336}, Case{11, 941, 1477}, Case{10, 941, 1209}, Case{1, 697, 1209},
                         Case{9, 852, 1477}}) {
        const auto block = ToneTables::Get().DtmfBlock(DtmfRow(c.code), 3);
        for (int n : {1, 17, 799})
            EXPECT_EQ(block[static_cast<std::size_t>(n)], expected(c.low, c.high, 3 * 800 + n)) << c.code;
    }
}

TEST(ToneTables, CyclicTablesJoinWithoutAStep) {
    for (ToneTable table : {ToneTable::Dial, ToneTable::RingBack, ToneTable::Busy}) {
        const auto& tables = ToneTables::Get();
        int largestStep = 0;
        std::int16_t previous = tables.ToneBlock(table, 0)[0];
        for (std::size_t b = 0; b < kToneBlocks; ++b)
            for (std::int16_t s : tables.ToneBlock(table, b)) {
                largestStep = std::max(largestStep, std::abs(s - previous));
                previous = s;
            }
        const int join = std::abs(tables.ToneBlock(table, 0)[0] - previous);
        EXPECT_LE(join, largestStep);
    }
}

TEST(CallProgressTones, CadencesCountTheirOwnBlocks) {
    struct Case {
        CallTone tone;
        int on;
        int period;
    };
    for (const Case c : {Case{CallTone::RingBack, 20, 60}, Case{CallTone::CallWaiting, 2, 17},
                         Case{CallTone::Busy, 5, 10}, Case{CallTone::FastBusy, 2, 4}}) {
        CallProgressTones tones([] { return 3U; });
        for (int i = 0; i < 2 * c.period; ++i) {
            Block block{};
            tones.Next(c.tone, block);
            const int peak = std::abs(*std::max_element(
                block.begin(), block.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
            EXPECT_EQ(peak > 1000, i % c.period < c.on) << static_cast<int>(c.tone) << " block " << i;
            if (i % c.period >= c.on) {
                EXPECT_LE(peak, 4);
            }
        }
    }
}

class VoiceMessageFile : public ::testing::Test {
  protected:
    std::filesystem::path Write(std::size_t bytes) {
        const auto path =
            std::filesystem::temp_directory_path() /
            ("ringwell-message-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(bytes) + ".raw");
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i / 2 % 7));
        paths_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const auto& p : paths_) std::filesystem::remove(p);
    }
    std::vector<std::filesystem::path> paths_;
};

TEST_F(VoiceMessageFile, LoadsWholeBlocksOnlyAndReadsRound) {
    VoiceMessageRecord record;
    record.path = CVsString(Write(1599).string());
    VoiceMessage small(record);
    EXPECT_FALSE(small.Load());
    EXPECT_FALSE(small.IsLoaded());
    Block block{};
    std::size_t position = 0;
    block.fill(5);
    EXPECT_FALSE(small.ReadBlock(position, block));
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](auto s) { return s == 0; }));

    record.path = CVsString(Write(3300).string());
    VoiceMessage two(record);
    ASSERT_TRUE(two.Load());
    EXPECT_EQ(two.sampleCount(), 1600U);
    EXPECT_FALSE(two.ReadBlock(position, block));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[7], 0);  // sample 7 is byte 14 and 15: value 7 % 7
    EXPECT_EQ(block[6], 6 | (6 << 8));
    EXPECT_TRUE(two.ReadBlock(position, block));
    EXPECT_EQ(position, 0U);
}

TEST(VoiceMessage, IdsParseWithOrWithoutBracesAndDashes) {
    EXPECT_EQ(ParseMessageId("{00000000-0000-0000-0000-000000000000}"), Guid{});
    const auto braced = ParseMessageId("{6870DA88-619D-44c3-A987-F8A6980C7ED8}");
    ASSERT_TRUE(braced);
    EXPECT_EQ(braced->Data1(), 0x6870DA88U);
    EXPECT_EQ(ParseMessageId("6870DA88619D44c3A987F8A6980C7ED8"), braced);
    EXPECT_FALSE(ParseMessageId(""));
    EXPECT_FALSE(ParseMessageId("{6870DA88-619D-44c3-A987-F8A6980C7ED}"));
    EXPECT_FALSE(ParseMessageId("not a message id at all, not one"));
}

TEST(PlayoutQueue, TakesBlocksAcrossFramesAndFillsGaps) {
    PlayoutQueue queue;
    queue.Append(SampleBlock(std::vector<std::int16_t>(500, 1)));
    queue.Append(SampleBlock::Gap(200));
    queue.Append(SampleBlock(std::vector<std::int16_t>(500, 3)));
    ASSERT_EQ(queue.TotalSamples(), 1200U);

    Block block{};
    queue.TakeBlock(block, nullptr);
    EXPECT_EQ(block[499], 1);
    EXPECT_EQ(block[500], 0);  // a gap without a concealer is silence
    EXPECT_EQ(block[699], 0);
    EXPECT_EQ(block[700], 3);
    EXPECT_EQ(block[799], 3);
    EXPECT_EQ(queue.TotalSamples(), 400U);

    PlayoutQueue concealed;
    CVoiceLossConcealer concealer(960, 6000);
    concealer.Init();
    concealed.Append(SampleBlock(std::vector<std::int16_t>(600, 1000)));
    concealed.Append(SampleBlock::Gap(200));
    concealed.TakeBlock(block, &concealer);
    EXPECT_EQ(concealer.Concealed(), 200U);
    EXPECT_NE(block[650], 0);

    std::uint32_t budget = 450;
    queue.Append(SampleBlock(std::vector<std::int16_t>(300, 4)));
    queue.DiscardFront(budget);  // the rest of the 500 (400 samples), then the next whole frame
    EXPECT_EQ(budget, 0U);
    EXPECT_EQ(queue.TotalSamples(), 0U);
}

TEST(AudioMeters, SendsChangesAtMostOncePerPeriodAndClearsStaleLevels) {
    ManualTickClock clock(50000);
    auto ui = ComponentPtr<testing::AudioReportUi>::Adopt(new testing::AudioReportUi);
    AudioMeters meters(clock);
    meters.SetUi(ui.get());
    meters.SetPeriod(500);

    meters.SetMicrophoneLevel(0);
    EXPECT_TRUE(ui->meters.empty());  // nothing changed
    meters.SetMicrophoneLevel(300);
    clock.Advance(200);
    meters.SetMicrophoneLevel(400);
    ASSERT_EQ(ui->meters.size(), 0U);  // the first send attempt was the silent one
    clock.Advance(400);
    meters.SetSpeakerLevel(90);
    ASSERT_EQ(ui->meters.size(), 1U);
    EXPECT_EQ(ui->meters[0], std::pair(90U, 400U));
    clock.Advance(600);
    meters.SetSpeakerLevel(90);
    EXPECT_EQ(ui->meters.size(), 1U);  // the same pair is not sent again

    // The microphone was last set 10 s ago, the speaker 9 s ago.
    clock.Advance(9000);
    meters.ClearStale();
    ASSERT_EQ(ui->meters.size(), 2U);
    EXPECT_EQ(ui->meters[1], std::pair(90U, 0U));
    clock.Advance(999);
    meters.ClearStale();
    EXPECT_EQ(ui->meters.size(), 2U);
    clock.Advance(1);
    meters.ClearStale();
    ASSERT_EQ(ui->meters.size(), 3U);
    EXPECT_EQ(ui->meters[2], std::pair(0U, 0U));
    clock.Advance(20000);
    meters.ClearStale();
    EXPECT_EQ(ui->meters.size(), 3U);  // a level of 0 stays 0 without a send
}

TEST(AudioDevice, WaveResultsMapToTheReportedStatuses) {
    using platform::WaveResult;
    const std::pair<WaveResult, std::uint32_t> cases[] = {
        {WaveResult::Ok, 0},        {WaveResult::Allocated, 1},    {WaveResult::BadDeviceId, 2},
        {WaveResult::NoDevice, 3},  {WaveResult::NoDriver, 3},     {WaveResult::NoMemory, 4},
        {WaveResult::BadFormat, 5}, {WaveResult::NotSupported, 6}, {WaveResult::Failed, 6},
    };
    for (const auto& [result, status] : cases) EXPECT_EQ(DeviceStatusOf(result), status);
}

}  // namespace
}  // namespace ringwell
