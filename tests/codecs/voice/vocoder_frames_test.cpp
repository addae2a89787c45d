// The vocoders' frame layouts, and what they do with silence, full-scale input and frames of noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

// The DSP library's own coder, to show how its frames map onto ours. Its telephony definitions come first,
// and their truncating lrint for C++ goes.
#include <spandsp/telephony.h>

#include <spandsp/lpc10.h>
#undef lrint
#undef lrintf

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

enum class Lpc10Input { Silence, Noise, Vowel, FullScaleSquare };

// 200 Hz where the input has a period, which the pitch table holds exactly (40 samples).
std::vector<std::int16_t> Lpc10Signal(Lpc10Input input, std::size_t frames, int period = 40) {
    std::vector<std::int16_t> out(frames * kLpc10FrameSamples);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 3000.0);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const auto phase = static_cast<int>(n) % period;
        switch (input) {
            case Lpc10Input::Silence:
                break;
            case Lpc10Input::Noise:
                out[n] = static_cast<std::int16_t>(std::clamp(noise(random), -32768.0, 32767.0));
                break;
            case Lpc10Input::Vowel: {  // each period rings two formants, at 700 and 1200 Hz
                const double t = phase;
                out[n] = static_cast<std::int16_t>(
                    10000 * std::exp(-t / 15) * std::sin(2 * std::numbers::pi * 700 * t / 8000) +
                    5000 * std::exp(-t / 8) * std::sin(2 * std::numbers::pi * 1200 * t / 8000));
                break;
            }
            case Lpc10Input::FullScaleSquare:
                out[n] = static_cast<std::int16_t>(phase < period / 2 ? 32767 : -32768);
                break;
        }
    }
    return out;
}

std::vector<std::array<std::uint8_t, kLpc10FrameBytes>> Lpc10Encode(std::span<const std::int16_t> samples) {
    Lpc10EncoderState encoder;
    std::vector<std::array<std::uint8_t, kLpc10FrameBytes>> frames(samples.size() / kLpc10FrameSamples);
    for (std::size_t f = 0; f < frames.size(); ++f)
        EXPECT_EQ(encoder.EncodeFrame(samples.subspan(f * kLpc10FrameSamples).first<kLpc10FrameSamples>(),
                                      frames[f]),
                  7);
    return frames;
}

std::vector<std::int16_t> Lpc10Decode(std::span<const std::array<std::uint8_t, kLpc10FrameBytes>> frames,
                                      Lpc10DecoderState& decoder) {
    std::vector<std::int16_t> out(frames.size() * kLpc10FrameSamples);
    for (std::size_t f = 0; f < frames.size(); ++f)
        EXPECT_EQ(decoder.DecodeFrame(
                      frames[f], std::span(out).subspan(f * kLpc10FrameSamples).first<kLpc10FrameSamples>()),
                  180);
    return out;
}

// The shortest lag of 20 to 160 samples whose autocorrelation peaks near the highest.
int Period(std::span<const std::int16_t> x) {
    std::array<double, 161> r{};
    for (std::size_t lag = 20; lag < r.size(); ++lag)
        for (std::size_t i = 0; i + lag < x.size(); ++i) r[lag] += static_cast<double>(x[i]) * x[i + lag];
    const double highest = *std::max_element(r.begin() + 20, r.end());
    for (std::size_t lag = 21; lag + 1 < r.size(); ++lag)
        if (r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && r[lag] > 0.8 * highest)
            return static_cast<int>(lag);
    return 0;
}

struct SpandspEncoderFree {
    void operator()(lpc10_encode_state_t* s) const { lpc10_encode_free(s); }
};
struct SpandspDecoderFree {
    void operator()(lpc10_decode_state_t* s) const { lpc10_decode_free(s); }
};

// The DSP library's coder writes its 54 bits most significant bit first (its synchronisation bit, the last,
// is bit 2 of byte 6, and bits 1 and 0 are never set); ours are the same bits least significant first.
TEST(Lpc10Frames, FramesAreTheCodersBitsLeastSignificantFirstWithTheSyncBitLast) {
    for (const auto input :
         {Lpc10Input::Silence, Lpc10Input::Noise, Lpc10Input::Vowel, Lpc10Input::FullScaleSquare}) {
        const auto samples = Lpc10Signal(input, 12);
        const std::unique_ptr<lpc10_encode_state_t, SpandspEncoderFree> coder(lpc10_encode_init(nullptr, 0));
        ASSERT_NE(coder, nullptr);
        const auto frames = Lpc10Encode(samples);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            std::array<std::uint8_t, kLpc10FrameBytes> theirs{};
            lpc10_encode(coder.get(), theirs.data(), samples.data() + f * kLpc10FrameSamples, 180);
            const unsigned sync = f % 2;
            EXPECT_EQ((unsigned{theirs[6]} >> 2) & 1U, sync) << f;
            EXPECT_EQ(theirs[6] & 0x03, 0) << f;
            EXPECT_EQ((unsigned{frames[f][6]} >> 5) & 1U, sync) << f;  // bit 53
            EXPECT_EQ(frames[f][6] & 0xC0, 0) << f;
            for (unsigned n = 0; n < 54; ++n)
                ASSERT_EQ((unsigned{frames[f][n / 8]} >> (n % 8)) & 1U,
                          (unsigned{theirs[n / 8]} >> (7 - n % 8)) & 1U)
                    << "frame " << f << " bit " << n;
        }
    }
}

TEST(Lpc10Frames, ReinitialisedEncoderCodesLikeANewOne) {
    const auto samples = Lpc10Signal(Lpc10Input::Vowel, 9);
    const auto expected = Lpc10Encode(samples);
    Lpc10EncoderState encoder;
    std::array<std::uint8_t, kLpc10FrameBytes> frame{};
    for (std::size_t f = 0; f < 5; ++f)
        encoder.EncodeFrame(std::span(samples).subspan(f * 180).first<kLpc10FrameSamples>(), frame);
    encoder.Init();
    for (std::size_t f = 0; f < expected.size(); ++f) {
        encoder.EncodeFrame(std::span(samples).subspan(f * 180).first<kLpc10FrameSamples>(), frame);
        EXPECT_EQ(frame, expected[f]) << f;
    }
}

int Wraps(std::span<const std::int16_t> x) {
    int jumps = 0;
    for (std::size_t i = 1; i < x.size(); ++i) jumps += std::abs(x[i] - x[i - 1]) > 49152 ? 1 : 0;
    return jumps;
}

// The library's coder casts its samples to 16 bits, so a loud frame wraps round; ours clamp instead. (The
// two cannot be compared sample by sample: ours draw on the process's noise generator, the library's own
// decoder on a new one.)
TEST(Lpc10Frames, FullScaleInputClampsWhereTheCoderWouldWrap) {
    const auto samples = Lpc10Signal(Lpc10Input::FullScaleSquare, 40);
    const auto frames = Lpc10Encode(samples);
    Lpc10DecoderState decoder;
    const auto ours = Lpc10Decode(frames, decoder);

    const std::unique_ptr<lpc10_decode_state_t, SpandspDecoderFree> coder(lpc10_decode_init(nullptr, 0));
    ASSERT_NE(coder, nullptr);
    std::vector<std::int16_t> theirs(ours.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        std::array<std::uint8_t, kLpc10FrameBytes> code{};
        for (unsigned n = 0; n < 54; ++n)
            code[n / 8] = static_cast<std::uint8_t>(
                code[n / 8] | (((unsigned{frames[f][n / 8]} >> (n % 8)) & 1U) << (7 - n % 8)));
        lpc10_decode(coder.get(), theirs.data() + f * kLpc10FrameSamples, code.data(), 7);
    }
    EXPECT_GT(Wraps(theirs), 0);

    EXPECT_EQ(Wraps(ours), 0);
    EXPECT_GT(
        std::count_if(ours.begin(), ours.end(), [](std::int16_t s) { return s == 32767 || s == -32768; }), 0);
    // The buzz keeps its period and its loudness.
    const auto tail = std::span(ours).subspan(ours.size() / 2);
    EXPECT_NEAR(Period(tail), 40, 1);
    EXPECT_GT(testing::LevelDb(tail), -12.0);
}

TEST(Lpc10Frames, VoicedSignalKeepsItsPitch) {
    for (const int period : {40, 64, 100}) {
        const auto frames = Lpc10Encode(Lpc10Signal(Lpc10Input::Vowel, 40, period));
        Lpc10DecoderState decoder;
        const auto decoded = Lpc10Decode(frames, decoder);
        const auto settled = std::span(decoded).subspan(decoded.size() / 4);
        EXPECT_GT(testing::LevelDb(settled), -40.0) << period;
        EXPECT_NEAR(Period(settled), period, 2) << period;
    }
}

// The standard mixes a little noise into voiced excitation too, so decoders side by side, which draw on
// one generator, part by that noise alone: the pulses, their period and their level are the same.
TEST(Lpc10Frames, VoicedFramesDecodeAlikeSideBySide) {
    const auto frames = Lpc10Encode(Lpc10Signal(Lpc10Input::Vowel, 40));
    Lpc10DecoderState first;
    Lpc10DecoderState second;
    std::vector<std::int16_t> a(kLpc10FrameSamples * frames.size());
    std::vector<std::int16_t> b(a.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        first.DecodeFrame(frames[f], std::span(a).subspan(f * 180).first<kLpc10FrameSamples>());
        second.DecodeFrame(frames[f], std::span(b).subspan(f * 180).first<kLpc10FrameSamples>());
    }
    std::vector<std::int16_t> difference(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) difference[i] = static_cast<std::int16_t>(a[i] - b[i]);
    EXPECT_GT(testing::LevelDb(a), -40.0);
    EXPECT_LT(testing::LevelDb(difference), testing::LevelDb(a) - 15.0);
    EXPECT_EQ(Period(a), 40);
    EXPECT_EQ(Period(b), 40);
}

// With a generator for each decoder, two new decoders would decode the same noise frames alike, and a
// re-initialised one would repeat itself.
TEST(Lpc10Frames, DecodersDrawOnOneNoiseGenerator) {
    const auto frames = Lpc10Encode(Lpc10Signal(Lpc10Input::Noise, 6));
    Lpc10DecoderState first;
    Lpc10DecoderState second;
    const auto a = Lpc10Decode(frames, first);
    const auto b = Lpc10Decode(frames, second);
    first.Init();
    const auto again = Lpc10Decode(frames, first);
    // A new or re-initialised decoder first plays out its empty synthesis buffer.
    for (const auto* run : {&a, &b, &again})
        EXPECT_TRUE(std::all_of(run->begin(), run->begin() + 180, [](std::int16_t s) { return s == 0; }));
    EXPECT_NE(a, b);
    EXPECT_NE(a, again);
    EXPECT_NEAR(testing::LevelDb(a), testing::LevelDb(b), 3.0);
    EXPECT_NEAR(testing::LevelDb(a), testing::LevelDb(again), 3.0);
    EXPECT_GT(testing::LevelDb(a), -50.0);
}

}  // namespace
}  // namespace ringwell
