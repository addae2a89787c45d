#include "codecs/voice/lpc10_codec.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "codecs/voice/lsb_bit_stream.h"

namespace ringwell {
namespace {

constexpr std::array<unsigned, kLpcOrder> kRcBits = {5, 5, 5, 5, 4, 4, 4, 4, 3, 2};
constexpr unsigned kPitchBits = 7;
constexpr unsigned kEnergyBits = 5;
constexpr unsigned kFirstPitchCode = 4;
constexpr float kEmphasis = 0.9375F;
// Energy is carried on the scale of 12-bit samples, and no frame says more than 1023.
constexpr float kEnergyScale = 4096.0F;
constexpr float kEnergyLimit = 1023.0F;

// The sixty pitch periods: 20-39 in steps of 1, 40-78 in steps of 2, 80-156 in steps of 4.
constexpr std::array<int, 60> MakePitches() {
    std::array<int, 60> p{};
    for (int i = 0; i < 20; ++i) {
        p[static_cast<std::size_t>(i)] = 20 + i;
        p[static_cast<std::size_t>(20 + i)] = 40 + 2 * i;
        p[static_cast<std::size_t>(40 + i)] = 80 + 4 * i;
    }
    return p;
}
constexpr std::array<int, 60> kPitches = MakePitches();

// Descending energy levels; a 5-bit code takes every other one.
constexpr std::array<int, 64> kEnergyLevels = {
    1024, 936, 856, 784, 718, 656, 600, 550, 502, 460, 420, 384, 352, 328, 294, 270,
    246,  226, 206, 188, 172, 158, 144, 132, 120, 110, 102, 92,  84,  78,  70,  64,
    60,   54,  50,  46,  42,  38,  34,  32,  30,  26,  24,  22,  20,  18,  17,  16,
    15,   14,  13,  12,  11,  10,  9,   8,   7,   6,   5,   4,   3,   2,   1,   0};

// Coefficients 3 to 10 are coded linearly over the ranges that speech uses.
constexpr std::array<float, kLpcOrder> kRcLow = {0,     0,      -0.9F, -0.8F,  -0.75F,
                                                 -0.7F, -0.65F, -0.6F, -0.55F, -0.5F};
constexpr std::array<float, kLpcOrder> kRcHigh = {0, 0, 0.9F, 0.8F, 0.75F, 0.7F, 0.65F, 0.6F, 0.55F, 0.5F};
// Coefficients 1 and 2 as log-area ratios, 2 atanh(k), uniformly over this range.
constexpr float kLarRange = 5.0F;

// Voicing decisions for a half frame.
constexpr float kQuietHalf = 0.0015F;  // high-passed RMS on the +-1 scale
constexpr float kVoicedAmdf = 0.5F;    // AMDF at the period against the mean AMDF
constexpr float kFricativeCrossings = 0.3F;
constexpr float kShorterPeriodShare = 1.15F;

unsigned QuantiseUniform(float v, float low, float high, unsigned bits) {
    const auto levels = static_cast<float>((1U << bits) - 1U);
    const float q = std::round((v - low) / (high - low) * levels);
    return static_cast<unsigned>(std::clamp(q, 0.0F, levels));
}

float DequantiseUniform(unsigned code, float low, float high, unsigned bits) {
    const auto levels = static_cast<float>((1U << bits) - 1U);
    return low + (high - low) * static_cast<float>(code) / levels;
}

unsigned EncodeRc(std::size_t i, float k) {
    if (i < 2) {
        const float c = std::clamp(k, -0.999F, 0.999F);
        const float lar = std::log((1.0F + c) / (1.0F - c));
        return QuantiseUniform(lar, -kLarRange, kLarRange, kRcBits[i]);
    }
    return QuantiseUniform(k, kRcLow[i], kRcHigh[i], kRcBits[i]);
}

float DecodeRc(std::size_t i, unsigned code) {
    if (i < 2) return std::tanh(0.5F * DequantiseUniform(code, -kLarRange, kLarRange, kRcBits[i]));
    return DequantiseUniform(code, kRcLow[i], kRcHigh[i], kRcBits[i]);
}

unsigned EncodeEnergy(float rms) {
    const float e = std::min(rms, kEnergyLimit);
    int i = 31;
    for (const int step : {16, 8, 4, 2, 1}) {
        i += e > static_cast<float>(kEnergyLevels[static_cast<std::size_t>(i)]) ? -step : step;
        i = std::clamp(i, 0, 63);
    }
    return static_cast<unsigned>(std::clamp(31 - i / 2, 0, 31));
}

float DecodeEnergy(unsigned code) {
    return static_cast<float>(kEnergyLevels[static_cast<std::size_t>(2 * (31 - std::min(code, 31U)))]);
}

// Average magnitude difference of the last part of x against x delayed by lag.
float Amdf(std::span<const float> x, std::size_t from, std::size_t to, int lag) {
    float sum = 0.0F;
    for (std::size_t n = from; n < to; ++n) sum += std::abs(x[n] - x[n - static_cast<std::size_t>(lag)]);
    return sum / static_cast<float>(to - from);
}

std::mutex gNoiseLock;
std::array<std::int16_t, 5> gNoise = {-21161, -8478, 30892, -10216, 16950};
int gNoiseJ = 1;
int gNoiseK = 4;

}  // namespace

std::int16_t Lpc10NoiseDraw() {
    const std::lock_guard lock(gNoiseLock);
    auto& y = gNoise;
    const auto sum =
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(y[static_cast<std::size_t>(gNoiseK)]) +
                                   static_cast<std::uint16_t>(y[static_cast<std::size_t>(gNoiseJ)]));
    y[static_cast<std::size_t>(gNoiseK)] = static_cast<std::int16_t>(sum);
    const std::int16_t out = y[static_cast<std::size_t>(gNoiseK)];
    gNoiseJ = gNoiseJ == 0 ? 4 : gNoiseJ - 1;
    gNoiseK = gNoiseK == 0 ? 4 : gNoiseK - 1;
    return out;
}

void Lpc10Pack(const Lpc10Parameters& p, std::span<std::uint8_t, kLpc10FrameBytes> frame) {
    LsbBitWriter out(frame);
    out.Put(p.pitchCode, kPitchBits);
    out.Put(p.energyCode, kEnergyBits);
    for (std::size_t i = 0; i < kLpcOrder; ++i) out.Put(p.rc[i], kRcBits[i]);
    out.Put(p.sync, 1);
}

Lpc10Parameters Lpc10Unpack(std::span<const std::uint8_t, kLpc10FrameBytes> frame) {
    LsbBitReader in(frame);
    Lpc10Parameters p;
    p.pitchCode = in.Get(kPitchBits);
    p.energyCode = in.Get(kEnergyBits);
    for (std::size_t i = 0; i < kLpcOrder; ++i) p.rc[i] = in.Get(kRcBits[i]);
    p.sync = in.Get(1);
    return p;
}

void Lpc10EncoderState::Init() {
    w_.fill(0.0F);
    u_.fill(0.0F);
    emphasisMemory_ = 0.0F;
    lowMemory_.fill(0.0F);
    speech_.fill(0.0F);
    emphasised_.fill(0.0F);
    lowpassed_.fill(0.0F);
    sync_ = 0;
}

int Lpc10EncoderState::EncodeFrame(std::span<const std::int16_t, kLpc10FrameSamples> samples,
                                   std::span<std::uint8_t, kLpc10FrameBytes> frame) {
    constexpr std::size_t n = kLpc10FrameSamples;
    std::copy(speech_.begin() + n, speech_.end(), speech_.begin());
    std::copy(emphasised_.begin() + n, emphasised_.end(), emphasised_.begin());
    std::copy(lowpassed_.begin() + n, lowpassed_.end(), lowpassed_.begin());
    for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(samples[i]) * 3.0517578e-5F;
        // 100 Hz high-pass, two second-order sections.
        const float w = x + 1.859076F * w_[0] - 0.8648249F * w_[1];
        const float y = w - 2.0F * w_[0] + w_[1];
        w_[1] = w_[0];
        w_[0] = w;
        const float u = y + 1.935715F * u_[0] - 0.9417004F * u_[1];
        const float hp = 0.902428F * (u - 2.0F * u_[0] + u_[1]);
        u_[1] = u_[0];
        u_[0] = u;
        speech_[n + i] = hp;
        emphasised_[n + i] = hp - kEmphasis * emphasisMemory_;
        emphasisMemory_ = hp;
        // An 800 Hz low-pass for the pitch search.
        const float low = 0.1F * hp + 1.4F * lowMemory_[0] - 0.5F * lowMemory_[1];
        lowMemory_[1] = lowMemory_[0];
        lowMemory_[0] = low;
        lowpassed_[n + i] = low;
    }

    // Spectrum from the last 240 pre-emphasised samples, energy from this frame's.
    constexpr std::size_t kAnalysis = 240;
    static const std::vector<float> window = HammingWindow(kAnalysis, 1.0F);
    std::array<float, kAnalysis> windowed{};
    for (std::size_t i = 0; i < kAnalysis; ++i)
        windowed[i] = emphasised_[kHistory - kAnalysis + i] * window[i];
    std::array<float, kLpcOrder + 1> r{};
    Autocorrelate(windowed, r);
    std::array<float, kLpcOrder + 1> a{};
    std::array<float, kLpcOrder> k{};
    LevinsonDurbin(r, a, k);
    float power = 0.0F;
    for (std::size_t i = n; i < kHistory; ++i) power += emphasised_[i] * emphasised_[i];
    const float rms = std::sqrt(power / static_cast<float>(n)) * kEnergyScale;

    // Pitch: the AMDF minimum over the sixty periods, the shortest of those nearly as deep as the deepest.
    std::array<float, kPitches.size()> amdf{};
    for (std::size_t i = 0; i < kPitches.size(); ++i) amdf[i] = Amdf(lowpassed_, n, kHistory, kPitches[i]);
    const float deepest = *std::min_element(amdf.begin(), amdf.end());
    std::size_t period = 0;
    for (std::size_t i = 0; i < amdf.size(); ++i) {
        const bool localMinimum =
            (i == 0 || amdf[i] <= amdf[i - 1]) && (i + 1 == amdf.size() || amdf[i] <= amdf[i + 1]);
        if (localMinimum && amdf[i] <= deepest * kShorterPeriodShare) {
            period = i;
            break;
        }
    }
    std::array<bool, 2> voiced{};
    for (std::size_t h = 0; h < 2; ++h) {
        const std::size_t half = n / 2;
        const std::size_t from = n + h * half;
        const std::size_t to = from + half;
        float energy = 0.0F;
        int crossings = 0;
        for (std::size_t i = from; i < to; ++i) {
            energy += speech_[i] * speech_[i];
            if ((speech_[i] >= 0.0F) != (speech_[i - 1] >= 0.0F)) ++crossings;
        }
        const float halfRms = std::sqrt(energy / static_cast<float>(half));
        float mean = 0.0F;
        for (const int lag : kPitches) mean += Amdf(lowpassed_, from, to, lag);
        mean /= static_cast<float>(kPitches.size());
        const float atPeriod = Amdf(lowpassed_, from, to, kPitches[period]);
        voiced[h] = halfRms > kQuietHalf && mean > 0.0F && atPeriod < kVoicedAmdf * mean &&
                    static_cast<float>(crossings) / static_cast<float>(half) < kFricativeCrossings;
    }

    Lpc10Parameters p;
    if (voiced[0] && voiced[1]) {
        p.pitchCode = kFirstPitchCode + static_cast<unsigned>(period);
    } else {
        p.pitchCode = (voiced[0] ? 2U : 0U) | (voiced[1] ? 1U : 0U);
    }
    p.energyCode = EncodeEnergy(rms);
    for (std::size_t i = 0; i < kLpcOrder; ++i) p.rc[i] = EncodeRc(i, k[i]);
    p.sync = sync_;
    sync_ ^= 1U;
    Lpc10Pack(p, frame);
    return static_cast<int>(kLpc10FrameBytes);
}

void Lpc10DecoderState::Init() {
    lastPitch_ = 60;
    countdown_ = 0;
    gain_ = 0.0F;
    k_.fill(0.0F);
    lattice_.Clear();
    deemphasis_ = 0.0F;
    firstFrame_ = true;
}

int Lpc10DecoderState::DecodeFrame(std::span<const std::uint8_t, kLpc10FrameBytes> frame,
                                   std::span<std::int16_t, kLpc10FrameSamples> samples) {
    const Lpc10Parameters p = Lpc10Unpack(frame);
    const bool firstVoiced = p.pitchCode >= 2;
    const bool secondVoiced = p.pitchCode != 0 && p.pitchCode != 2;
    const int entry = p.pitchCode >= kFirstPitchCode && p.pitchCode < kFirstPitchCode + kPitches.size()
                          ? kPitches[p.pitchCode - kFirstPitchCode]
                          : 0;
    int pitch = entry;
    if (entry < 5 || firstVoiced != secondVoiced) pitch = lastPitch_;
    if (firstVoiced && secondVoiced && entry >= 5) lastPitch_ = entry;

    std::array<float, kLpcOrder> k{};
    float residual = 1.0F;
    for (std::size_t i = 0; i < kLpcOrder; ++i) {
        k[i] = DecodeRc(i, p.rc[i]);
        residual *= 1.0F - k[i] * k[i];
    }
    const float rms = DecodeEnergy(p.energyCode) / kEnergyScale;
    // Unit-power excitation through the lattice comes out with the frame's power.
    const float gain = rms * std::sqrt(std::max(residual, 0.0F));
    if (firstFrame_) {
        k_ = k;
        gain_ = gain;
        firstFrame_ = false;
    }

    for (std::size_t i = 0; i < kLpc10FrameSamples; ++i) {
        const bool voiced = i < kLpc10FrameSamples / 2 ? firstVoiced : secondVoiced;
        float excitation = 0.0F;
        if (voiced) {
            if (countdown_ <= 0) {
                // The new frame's spectrum and level take over at a pitch pulse, where a change is not heard.
                k_ = k;
                gain_ = gain;
                excitation = std::sqrt(static_cast<float>(pitch));
                countdown_ = pitch;
            }
            --countdown_;
        } else {
            if (i == 0 || i == kLpc10FrameSamples / 2) {
                k_ = k;
                gain_ = gain;
            }
            countdown_ = 0;
            excitation = static_cast<float>(Lpc10NoiseDraw()) / 32768.0F * 1.7320508F;
        }
        const float y = lattice_.Step(excitation * gain_, k_);
        deemphasis_ = y + kEmphasis * deemphasis_;
        if (!std::isfinite(deemphasis_)) {
            deemphasis_ = 0.0F;
            lattice_.Clear();
        }
        samples[i] = static_cast<std::int16_t>(
            std::clamp(std::nearbyint(deemphasis_ * 32768.0F), -32768.0F, 32767.0F));
    }
    return static_cast<int>(kLpc10FrameSamples);
}

}  // namespace ringwell
