// The vocoders' frame layouts, and what they do with silence, full-scale input and frames of noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"
#include "codecs/voice/celp_codec.h"
#include "codecs/voice/lpc10_codec.h"
#include "codecs/voice/lpc48_codec.h"
#include "codecs/voice/openlpc_codec.h"
#include "codecs/voice/voice_complexity.h"
#include "codecs/voice/voice_packet.h"
#include "speech_measures.h"

namespace ringwell {
namespace {

std::size_t PacketSamples(int id) {
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    return info.encoderFrame == 0 ? 240U : static_cast<std::size_t>(info.encoderFrame);
}

// Encodes and decodes samples packet by packet with one encoder and one decoder.
std::vector<std::int16_t> RoundTrip(int id, std::span<const std::int16_t> samples,
                                    std::vector<std::vector<std::uint8_t>>* packets = nullptr) {
    auto encoder = VoiceEncoderStateNew();
    auto decoder = VoiceDecoderStateNew();
    VoiceEncoderSelect(*encoder, id);
    const std::size_t n = PacketSamples(id);
    std::vector<std::uint8_t> packet(2048);
    std::vector<std::int16_t> out(960);
    std::vector<std::int16_t> decoded;
    for (std::size_t at = 0; at + n <= samples.size(); at += n) {
        const std::size_t length = VoicePacketEncode(packet, samples.subspan(at, n), nullptr, *encoder);
        EXPECT_GT(length, 0U);
        if (packets != nullptr)
            packets->emplace_back(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(length));
        const std::size_t got = VoicePacketDecode(std::span(packet).first(length), out, nullptr, *decoder);
        EXPECT_EQ(got, n);
        decoded.insert(decoded.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return decoded;
}

const std::vector<std::int16_t>& Speech() {
    static const std::vector<std::int16_t> speech =
        testing::DecodeSoundFile(testing::SpeechPromptPath("demo-congrats", "wav"))
            .value_or(std::vector<std::int16_t>{});
    return speech;
}

// Where the four subframes' 8-bit codebook fields start: after 34 LSP bits, subframes of 26, 23, 26 and 23
// bits, each a delay (8 or 5 bits) and a pitch gain (5) before its codebook field.
constexpr std::array<unsigned, 4> kCodebookFields = {47, 70, 96, 119};

class EveryCodec : public ::testing::TestWithParam<int> {};

TEST_P(EveryCodec, SilenceStaysNearSilence) {
    const std::vector<std::int16_t> silence(8000, 0);
    const auto decoded = RoundTrip(GetParam(), silence);
    ASSERT_FALSE(decoded.empty());
    const auto loudest = std::max_element(decoded.begin(), decoded.end(), [](std::int16_t a, std::int16_t b) {
        return std::abs(a) < std::abs(b);
    });
    EXPECT_LE(std::abs(*loudest), 64);
}

// The loudest input must neither wrap round nor go silent: a full-scale buzz comes back loud.
TEST_P(EveryCodec, FullScaleInputComesBackLoud) {
    std::vector<std::int16_t> buzz(8000);
    for (std::size_t i = 0; i < buzz.size(); ++i) buzz[i] = (i / 20) % 2 == 0 ? 32767 : -32768;
    const auto decoded = RoundTrip(GetParam(), buzz);
    ASSERT_FALSE(decoded.empty());
    // Past the first packets, where the coders settle. CELP's overload guard scales a subframe that passes
    // full scale in many samples by 0.05 (26 dB), so it comes back quieter, but far from silent.
    const auto tail = std::span(decoded).subspan(decoded.size() / 2);
    const bool celp = GetParam() >= 8 && GetParam() <= 10;
    EXPECT_GT(testing::LevelDb(tail), celp ? -35.0 : -20.0);
    const auto pitch = testing::MeasurePitch(tail);
    EXPECT_GT(pitch.voicedFrames, 0);
}

// Packets of random bytes with a right header end promptly and leave a decoder that still decodes speech.
TEST_P(EveryCodec, RandomPacketsLeaveAWorkingDecoder) {
    const int id = GetParam();
    const auto& speech = Speech();
    ASSERT_GT(speech.size(), 16000U) << "recorded speech prompts are missing";
    std::vector<std::vector<std::uint8_t>> packets;
    const auto reference = RoundTrip(id, std::span(speech).first(16000), &packets);
    ASSERT_FALSE(packets.empty());

    std::mt19937 random(static_cast<unsigned>(id));
    auto decoder = VoiceDecoderStateNew();
    std::vector<std::int16_t> out(960);
    std::uint16_t sequence = 0;
    for (int i = 0; i < 400; ++i) {
        std::vector<std::uint8_t> packet = packets[static_cast<std::size_t>(i) % packets.size()];
        for (std::size_t b = 5; b < packet.size(); ++b) packet[b] = static_cast<std::uint8_t>(random());
        if (i % 2 == 0) {
            packet[5] = packets[0][5];  // keep the count, so the codec data itself is what is random
            packet[6] = packets[0][6];
        }
        packet[0] = static_cast<std::uint8_t>(sequence & 0xFF);
        packet[1] = static_cast<std::uint8_t>(sequence >> 8);
        ++sequence;
        const std::size_t count = packet[5] | (std::size_t{packet[6]} << 8);
        const std::size_t got = VoicePacketDecode(packet, out, nullptr, *decoder);
        ASSERT_TRUE(got == 0 || got == count) << got;
    }
    // The same decoder then plays real speech at the level it should.
    std::vector<std::int16_t> after;
    for (auto packet : packets) {
        packet[0] = static_cast<std::uint8_t>(sequence & 0xFF);
        packet[1] = static_cast<std::uint8_t>(sequence >> 8);
        ++sequence;
        const std::size_t got = VoicePacketDecode(packet, out, nullptr, *decoder);
        after.insert(after.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
    }
    ASSERT_EQ(after.size(), reference.size());
    const auto settled = std::span(after).subspan(after.size() / 4);
    const auto expected = std::span(reference).subspan(reference.size() / 4);
    EXPECT_NEAR(testing::LevelDb(settled), testing::LevelDb(expected), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Ids, EveryCodec, ::testing::Range(1, 12),
                         [](const auto& param) { return "Id" + std::to_string(param.param); });

TEST(LpcFrames, SilenceAndTheLoudestFrames) {
    LpcEncoder encoder;
    std::array<std::uint8_t, kLpcFrameBytes> frame{};
    const std::array<std::int16_t, kLpcFrameSamples> silence{};
    encoder.EncodeFrame(silence, frame);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 0);  // gain code 0 + 2 with the low bits cleared
    std::array<std::int16_t, kLpcFrameSamples> loud{};
    std::mt19937 random(3);
    for (int f = 0; f < 5; ++f) {
        for (auto& s : loud) s = random() % 2 == 0 ? 32767 : -32768;
        encoder.EncodeFrame(loud, frame);
    }
    EXPECT_GE(frame[1], 200);  // at the top of the scale, not wrapped round to silence
    for (std::size_t i = 2; i < kLpcFrameBytes; ++i) {
        EXPECT_LE(std::abs(static_cast<std::int8_t>(frame[i])), 126);
    }
}

// Unvoiced frames are noise at the level their gain code says: the noise source gives 15-bit values, so the
// excitation stays within its half unit either side of zero rather than swamping the filter.
TEST(LpcFrames, UnvoicedFramesPlayAtTheirGain) {
    constexpr std::uint8_t kGainCode = 64;
    const double gain = (std::exp(kGainCode / 256.0) - 1.0) * 5.820721769499418;
    const double uniformRms = 1.0 / std::sqrt(12.0);

    LpcDecoder lpc;
    std::array<std::uint8_t, kLpcFrameBytes> frame{};
    frame[1] = kGainCode;
    std::array<std::int16_t, kLpcFrameSamples> out{};
    std::vector<std::int16_t> lpcOut;
    for (int i = 0; i < 20; ++i) {
        lpc.DecodeFrame(frame, out);
        if (i > 0) lpcOut.insert(lpcOut.end(), out.begin(), out.end());  // one frame behind
    }
    const double lpcRms = gain / std::sqrt(240.0 / 3.0) * 1.5874 * uniformRms * 32767;
    EXPECT_NEAR(testing::LevelDb(lpcOut), 20 * std::log10(lpcRms / 32768), 1.5);

    OpenLpcDecoder open(320);
    std::array<std::uint8_t, kOpenLpcFrameBytes> openFrame{};
    openFrame[1] = kGainCode;
    std::vector<std::int16_t> openOut(320);
    std::vector<std::int16_t> all;
    for (int i = 0; i < 10; ++i) {
        open.DecodeFrame(openFrame, openOut);
        if (i > 0) all.insert(all.end(), openOut.begin(), openOut.end());
    }
    const double openRms = std::sqrt(3.0 / 480.0) * gain * uniformRms * 32767;
    EXPECT_NEAR(testing::LevelDb(all), 20 * std::log10(openRms / 32768), 1.5);
}

// The longest period the 4.8 kbit/s coder detects, 160 samples, keeps a voiced code instead of wrapping to
// the unvoiced 0.
TEST(LpcFrames, LongestPeriodStaysVoiced) {
    LpcEncoder encoder;
    std::array<std::uint8_t, kLpcFrameBytes> frame{};
    std::array<std::int16_t, kLpcFrameSamples> buzz{};
    int voiced = 0;
    int top = 0;
    for (int f = 0; f < 10; ++f) {
        for (std::size_t i = 0; i < buzz.size(); ++i) {
            const double t = static_cast<double>(static_cast<std::size_t>(f) * kLpcFrameSamples + i);
            buzz[i] = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * t / 160.0) +
                                                3000 * std::sin(4 * std::numbers::pi * t / 160.0));
        }
        encoder.EncodeFrame(buzz, frame);
        if (f >= 2) {
            voiced += frame[0] != 0 ? 1 : 0;
            top += frame[0] >= 250 ? 1 : 0;
        }
    }
    EXPECT_EQ(voiced, 8);
    EXPECT_GT(top, 0);
}

TEST(OpenLpcFrames, SilenceVoicingAndFrameCounts) {
    OpenLpcEncoder encoder(320);
    std::array<std::uint8_t, kOpenLpcFrameBytes> frame{};
    const std::vector<std::int16_t> silence(320, 0);
    encoder.EncodeFrame(silence, frame);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1] & 3, 0);
    EXPECT_EQ(frame[6] & 0xC0, 0);

    // A steady 125 Hz buzz is voiced in both halves with a period near 64 samples.
    std::vector<std::int16_t> buzz(320);
    for (int f = 0; f < 4; ++f) {
        for (std::size_t i = 0; i < buzz.size(); ++i) {
            const double t = static_cast<double>(f * 320 + static_cast<int>(i));
            buzz[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * t / 64) +
                                                4000 * std::sin(4 * std::numbers::pi * t / 64));
        }
        encoder.EncodeFrame(buzz, frame);
    }
    EXPECT_EQ(frame[1] & 3, 3);
    const double period = std::exp(std::log(8.0) * frame[0] / 256.0) * 25.0;
    EXPECT_NEAR(period, 64.0, 4.0);

    // Whole frames only: 640 samples are two frames for both variants.
    for (const auto& [id, coded] : {std::pair{6, 640}, std::pair{7, 500}}) {
        auto state = VoiceEncoderStateNew();
        VoiceEncoderSelect(*state, id);
        std::vector<std::int16_t> input(640, 100);
        std::vector<std::uint8_t> packet(64);
        ASSERT_EQ(VoicePacketEncode(packet, input, nullptr, *state), 5U + 2 + 14) << id;
        EXPECT_EQ(packet[5] | (packet[6] << 8), coded) << id;
    }
}

TEST(CelpFrames, FirstSubframeSilenceAndSearchCount) {
    CelpEncoderState encoder(240);
    std::array<std::uint8_t, kCelpFrameBytes> frame{};
    const std::vector<std::int16_t> silence(240, 0);
    encoder.EncodeFrame(silence, frame);
    EXPECT_EQ(frame[16] & 0xF0, 0);  // the last four bits are padding
    // After the 34 LSP bits: delay index 0 and pitch gain index 6 (gain 0), for no search has taken place.
    const auto bits = [&frame](unsigned from, unsigned width) {
        unsigned v = 0;
        for (unsigned b = 0; b < width; ++b)
            v |= ((unsigned{frame[(from + b) / 8]} >> ((from + b) % 8)) & 1U) << b;
        return v;
    };
    EXPECT_EQ(bits(34, 8), 0U);
    EXPECT_EQ(bits(42, 5), 6U);
    // A codebook gain of zero has no level of its own: index 15.
    EXPECT_EQ(bits(55, 5), 15U);

    CelpDecoderState decoder(240);
    std::vector<std::int16_t> out(240);
    for (int i = 0; i < 3; ++i) {
        encoder.EncodeFrame(silence, frame);
        decoder.DecodeFrame(frame, out);
        for (const std::int16_t s : out) EXPECT_LE(std::abs(s), 16);
    }

    const auto& speech = Speech();
    ASSERT_GT(speech.size(), 9600U);
    CelpEncoderState limited(240);
    limited.SetSearchCount(32);
    for (std::size_t at = 0; at + 240 <= 9600; at += 240) {
        limited.EncodeFrame(std::span(speech).subspan(at, 240), frame);
        // Codebook fields of the four subframes.
        for (const unsigned from : kCodebookFields) {
            ASSERT_LE(bits(from, 8), 31U);
        }
    }
}

TEST(CelpFrames, LibraryComplexitySetsTheSearchCount) {
    auto state = VoiceEncoderStateNew();
    VoiceEncoderSelect(*state, 8);
    VoiceCodecSetComplexity(3, 0);
    std::vector<std::int16_t> input(240, 0);
    const auto& speech = Speech();
    ASSERT_GT(speech.size(), 4800U);
    std::vector<std::uint8_t> packet(64);
    bool sawLarge = false;
    for (std::size_t at = 0; at + 240 <= 4800; at += 240) {
        ASSERT_EQ(VoicePacketEncode(packet, std::span(speech).subspan(at, 240), nullptr, *state), 24U);
        for (const unsigned from : kCodebookFields) {
            unsigned v = 0;
            for (unsigned b = 0; b < 8; ++b)
                v |= ((unsigned{packet[7 + (from + b) / 8]} >> ((from + b) % 8)) & 1U) << b;
            sawLarge = sawLarge || v > 31;
        }
    }
    VoiceCodecSetComplexity(1, 0);
    EXPECT_FALSE(sawLarge);
}

TEST(Lpc10Frames, SyncBitAlternatesAndTopBitsStayClear) {
    Lpc10EncoderState encoder;
    const auto& speech = Speech();
    ASSERT_GT(speech.size(), 1800U);
    std::array<std::uint8_t, kLpc10FrameBytes> frame{};
    for (unsigned f = 0; f < 10; ++f) {
        encoder.EncodeFrame(std::span(speech).subspan(f * 180).first<kLpc10FrameSamples>(), frame);
        EXPECT_EQ((frame[6] >> 5) & 1U, f % 2) << f;  // bit 53, the last of the 54
        EXPECT_EQ(frame[6] & 0xC0, 0);
    }
}

// Voiced frames draw nothing from the shared noise generator, so decoders side by side agree.
TEST(Lpc10Frames, VoicedFramesDecodeAlikeSideBySide) {
    Lpc10Parameters p;
    p.pitchCode = 4 + 30;
    p.energyCode = 20;
    p.rc = {8, 20, 16, 16, 8, 8, 8, 8, 4, 2};
    std::array<std::uint8_t, kLpc10FrameBytes> frame{};
    Lpc10Pack(p, frame);
    EXPECT_EQ(Lpc10Unpack(frame).rc, p.rc);
    EXPECT_EQ(Lpc10Unpack(frame).pitchCode, p.pitchCode);

    Lpc10DecoderState alone;
    std::vector<std::int16_t> expected;
    std::array<std::int16_t, kLpc10FrameSamples> out{};
    for (int i = 0; i < 4; ++i) {
        alone.DecodeFrame(frame, out);
        expected.insert(expected.end(), out.begin(), out.end());
    }
    Lpc10DecoderState first;
    Lpc10DecoderState second;
    Lpc10Parameters unvoiced = p;
    unvoiced.pitchCode = 0;
    std::array<std::uint8_t, kLpc10FrameBytes> noisy{};
    Lpc10Pack(unvoiced, noisy);
    std::vector<std::int16_t> got;
    for (int i = 0; i < 4; ++i) {
        first.DecodeFrame(frame, out);
        got.insert(got.end(), out.begin(), out.end());
        second.DecodeFrame(noisy, out);
    }
    EXPECT_EQ(got, expected);
    EXPECT_GT(testing::LevelDb(expected), -60.0);
}

}  // namespace
}  // namespace ringwell
