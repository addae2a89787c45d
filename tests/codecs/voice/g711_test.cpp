#include "codecs/voice/g711.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"

namespace ringwell {
namespace {

using testing::AsBytes;
using testing::AsSamples;
using testing::RunFfmpeg;

TEST(G711, KnownCodes) {
    struct Case {
        std::int16_t sample;
        std::uint8_t alaw;
        std::uint8_t ulaw;
    };
    for (const Case& c : {Case{0, 0xD5, 0xFF}, Case{-32768, 0x2A, 0x00}, Case{32767, 0xAA, 0x80}}) {
        EXPECT_EQ(AlawEncodeSample(c.sample), c.alaw) << c.sample;
        EXPECT_EQ(UlawEncodeSample(c.sample), c.ulaw) << c.sample;
    }
    EXPECT_EQ(AlawDecodeSample(0xD5), 8);
    EXPECT_EQ(UlawDecodeSample(0xFF), 0);
}

TEST(G711, BuffersConvertCountAndNothingBelowOne) {
    const std::array<std::int16_t, 3> samples = {0, 1000, -1000};
    std::array<std::uint8_t, 3> codes = {0x11, 0x11, 0x11};
    std::array<std::int16_t, 3> decoded = {7, 7, 7};
    for (const int count : {0, -5}) {
        EXPECT_EQ(AlawEncodeBuffer(samples.data(), codes.data(), count), count);
        EXPECT_EQ(UlawEncodeBuffer(samples.data(), codes.data(), count), count);
        EXPECT_EQ(AlawDecodeBuffer(codes.data(), decoded.data(), count), count);
        EXPECT_EQ(UlawDecodeBuffer(codes.data(), decoded.data(), count), count);
    }
    EXPECT_EQ(codes, (std::array<std::uint8_t, 3>{0x11, 0x11, 0x11}));
    EXPECT_EQ(decoded, (std::array<std::int16_t, 3>{7, 7, 7}));

    EXPECT_EQ(UlawEncodeBuffer(samples.data(), codes.data(), 3), 3);
    EXPECT_EQ(UlawDecodeBuffer(codes.data(), decoded.data(), 3), 3);
    EXPECT_EQ(decoded[0], 0);
    EXPECT_NEAR(decoded[1], 1000, 40);
    EXPECT_NEAR(decoded[2], -1000, 40);
}

TEST(G711, MixSaturates) {
    const std::array<std::int16_t, 4> a = {30000, -30000, 100, -32768};
    const std::array<std::int16_t, 4> b = {10000, -10000, -300, 0};
    std::array<std::int16_t, 4> out{};
    MixSamplesSaturate(out.data(), a.data(), b.data(), 4);
    EXPECT_EQ(out, (std::array<std::int16_t, 4>{32767, -32768, -200, -32768}));
    MixSamplesSaturate(out.data(), a.data(), b.data(), 0);
    EXPECT_EQ(out[2], -200);
}

// Our own round trip cannot reveal a wrong table; ffmpeg's decoders and encoders can.
struct Law {
    const char* format;
    std::int16_t (*decode)(std::uint8_t);
    std::uint8_t (*encode)(std::int16_t);
};

class G711AgainstFfmpeg : public ::testing::TestWithParam<Law> {};

TEST_P(G711AgainstFfmpeg, AllCodesDecodeAlike) {
    std::vector<std::uint8_t> codes(256);
    for (int i = 0; i < 256; ++i) codes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const auto raw = RunFfmpeg({"-f", GetParam().format, "-ar", "8000", "-ac", "1"}, codes, {"-f", "s16le"});
    ASSERT_TRUE(raw) << "ffmpeg is needed for this test";
    const std::vector<std::int16_t> reference = AsSamples(*raw);
    ASSERT_EQ(reference.size(), 256U);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(GetParam().decode(static_cast<std::uint8_t>(i)), reference[static_cast<std::size_t>(i)])
            << i;
    }
}

// ffmpeg's encoders place some decision levels halfway between decoded values, where the companding rule
// truncates; every sample must still land on the same level or on its neighbour.
TEST_P(G711AgainstFfmpeg, EverySampleEncodesToTheSameOrAdjacentLevel) {
    std::vector<std::int16_t> levels;
    for (int code = 0; code < 256; ++code)
        levels.push_back(GetParam().decode(static_cast<std::uint8_t>(code)));
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    const auto rank = [&](std::uint8_t code) {
        return std::lower_bound(levels.begin(), levels.end(), GetParam().decode(code)) - levels.begin();
    };

    std::vector<std::int16_t> samples;
    for (int value = -32768; value <= 32767; ++value) samples.push_back(static_cast<std::int16_t>(value));
    const auto reference =
        RunFfmpeg({"-f", "s16le", "-ar", "8000", "-ac", "1"}, AsBytes(samples), {"-f", GetParam().format});
    ASSERT_TRUE(reference) << "ffmpeg is needed for this test";
    ASSERT_EQ(reference->size(), samples.size());
    int far = 0;
    int same = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto distance = std::abs(rank(GetParam().encode(samples[i])) - rank((*reference)[i]));
        if (distance == 0) ++same;
        if (distance > 1 && ++far < 5) ADD_FAILURE() << "sample " << samples[i];
    }
    EXPECT_EQ(far, 0);
    EXPECT_GT(same, 60000);
}

INSTANTIATE_TEST_SUITE_P(Laws, G711AgainstFfmpeg,
                         ::testing::Values(Law{"mulaw", UlawDecodeSample, UlawEncodeSample},
                                           Law{"alaw", AlawDecodeSample, AlawEncodeSample}),
                         [](const auto& param) { return std::string(param.param.format); });

}  // namespace
}  // namespace ringwell
