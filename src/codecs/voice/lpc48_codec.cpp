#include "codecs/voice/lpc48_codec.h"

#include <algorithm>
#include <cmath>

#include "codecs/voice/lpc_quantisers.h"

namespace ringwell {
namespace {

const double kLog64 = std::log(6.4);
constexpr float kEpsilon = 1.1920928955078125e-7F;
constexpr std::size_t kDecimation = 5;
constexpr int kMinLag = 5;
constexpr int kMaxLag = 32;

std::int16_t ToSample(float value) {
    const float clipped = std::clamp(value, -0.9999F, 0.9999F);
    return static_cast<std::int16_t>(std::lround(clipped * 32767.0F));
}

}  // namespace

void LpcEncoder::Init() {
    analysis_.fill(0.0F);
    pitch_.fill(0.0F);
    window_ = HammingWindow(kBuffer, 1.5863F);
    u_ = v1_ = v2_ = 0.0F;
    p_ = std::exp(-0.17384511899178207);
    const double r = std::exp(-0.08692255713969647);
    a1_ = -2.0 * r * std::cos(0.4349898569380188);
    a2_ = std::exp(-0.17384511427939295);
    voicing_ = 0;
}

double LpcEncoder::Pitch() {
    // Decimated sums of the low-passed signal, whitened by a 4th-order inverse filter.
    std::array<float, kBuffer / kDecimation> d{};
    for (std::size_t i = 0; i < d.size(); ++i) {
        float sum = 0.0F;
        for (std::size_t j = 0; j < kDecimation; ++j) sum += pitch_[i * kDecimation + j];
        d[i] = sum;
    }
    std::array<float, 5> r4{};
    Autocorrelate(d, r4);
    std::array<float, 5> a{};
    std::array<float, 4> k{};
    LevinsonDurbin(r4, a, k);
    std::array<float, d.size()> white{};
    for (std::size_t n = 0; n < d.size(); ++n) {
        float e = d[n];
        for (std::size_t i = 1; i <= 4 && i <= n; ++i) e += a[i] * d[n - i];
        white[n] = e;
    }
    std::array<float, kMaxLag + 1> r{};
    Autocorrelate(white, r);

    const bool lastTwoVoiced = (voicing_ & 3U) == 3U;
    voicing_ = (voicing_ << 1) & 3U;
    // The first of equal peaks wins.
    int peak = -1;
    for (int l = kMinLag; l <= kMaxLag; ++l) {
        if (r[static_cast<std::size_t>(l)] > 0.0F &&
            (peak < 0 || r[static_cast<std::size_t>(l)] > r[static_cast<std::size_t>(peak)]))
            peak = l;
    }
    if (peak < 0) return 0.0;
    const auto at = static_cast<std::size_t>(peak);
    float lag = static_cast<float>(peak);
    float value = r[at];
    if (peak < kMaxLag) {
        const float offset = ParabolicOffset(r[at - 1], r[at], r[at + 1]);
        lag += offset;
        value = r[at] - 0.25F * (r[at - 1] - r[at + 1]) * offset;
    }
    // A peak at the last lag has no right neighbour: it is taken as it stands.
    const float q = std::abs(r[0]) < kEpsilon ? 1.0F : value / r[0];
    const bool voiced = (q >= 0.4F || (q >= 0.3F && lastTwoVoiced)) && 5.0F * lag > 0.0F;
    if (!voiced) return 0.0;
    voicing_ |= 1U;
    return 5.0 * lag;
}

int LpcEncoder::EncodeFrame(std::span<const std::int16_t, kLpcFrameSamples> samples,
                            std::span<std::uint8_t, kLpcFrameBytes> frame) {
    constexpr std::size_t kKeep = kBuffer - kLpcFrameSamples;
    for (std::size_t i = 0; i < kLpcFrameSamples; ++i) {
        const float s = static_cast<float>(samples[i]) / 32768.0F * 0.98F;
        analysis_[kKeep + i] = s;
        const auto u = static_cast<float>((1.0 - p_) * s + p_ * u_);
        const auto v = static_cast<float>((1.0 + a1_ + a2_) * u_ - a1_ * v1_ - a2_ * v2_);
        u_ = u;
        v2_ = v1_;
        v1_ = v;
        pitch_[kKeep + i] = v;
    }
    const double period = Pitch();

    std::array<float, kBuffer> windowed{};
    for (std::size_t i = 0; i < kBuffer; ++i) windowed[i] = analysis_[i] * window_[i];
    std::array<float, kLpcOrder + 1> r{};
    Autocorrelate(windowed, r);
    std::array<float, kLpcOrder + 1> a{};
    std::array<float, kLpcOrder> k{};
    const float residual = LevinsonDurbin(r, a, k);

    frame[0] = LpcPitchCode(period, kLog64);
    frame[1] = LpcGainCode(std::sqrt(residual), true);
    for (std::size_t i = 0; i < kLpcOrder; ++i) {
        const float c = std::clamp(k[i], -0.9999F, 0.9999F);
        frame[2 + i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::trunc(c * 127.0F)));
    }
    std::copy(analysis_.begin() + kLpcFrameSamples, analysis_.end(), analysis_.begin());
    std::copy(pitch_.begin() + kLpcFrameSamples, pitch_.end(), pitch_.begin());
    return static_cast<int>(kLpcFrameBytes);
}

void LpcDecoder::Init() {
    pitch_ = 0.0F;
    amplitude_ = 0.0F;
    k_.fill(0.0F);
    lattice_.Clear();
    countdown_ = 0;
}

int LpcDecoder::DecodeFrame(std::span<const std::uint8_t, kLpcFrameBytes> frame,
                            std::span<std::int16_t, kLpcFrameSamples> samples) {
    const auto period = static_cast<float>(LpcPitchFromCode(frame[0], kLog64));
    const auto gain = static_cast<float>(LpcGainFromCode(frame[1]));
    const float forAmplitude = std::abs(period) < 1.1920929e-7F ? 3.0F : period;
    const float amplitude = gain / std::sqrt(240.0F / forAmplitude);
    std::array<float, kLpcOrder> k{};
    for (std::size_t i = 0; i < kLpcOrder; ++i)
        k[i] = static_cast<float>(static_cast<std::int8_t>(frame[2 + i])) / 128.0F;

    const bool glide = pitch_ != 0.0F && period != 0.0F;
    const float pitchStep = glide ? (period - pitch_) / 160.0F : 0.0F;
    const float amplitudeStep = glide ? (amplitude - amplitude_) / 160.0F : 0.0F;
    if (pitch_ == 0.0F) countdown_ = 0;
    float p = pitch_;
    float a = amplitude_;
    for (std::size_t n = 0; n < kLpcFrameSamples; ++n) {
        float excitation = 0.0F;
        if (p == 0.0F) {
            excitation = noise_.Centred() * a * 1.5874F;
        } else if (countdown_ > 0) {
            --countdown_;
        } else {
            excitation = a;
            countdown_ = static_cast<int>(p);
        }
        samples[n] = ToSample(lattice_.Step(excitation, k_));
        p += pitchStep;
        a += amplitudeStep;
    }
    pitch_ = period;
    amplitude_ = amplitude;
    k_ = k;
    return static_cast<int>(kLpcFrameSamples);
}

}  // namespace ringwell
