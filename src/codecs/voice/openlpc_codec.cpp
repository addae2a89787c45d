#include "codecs/voice/openlpc_codec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "codecs/voice/lpc_quantisers.h"

namespace ringwell {
namespace {

const double kLog8 = std::log(8.0);
constexpr std::array<unsigned, kLpcOrder> kBits = {6, 5, 5, 4, 4, 3, 3, 3, 3, 2};
constexpr std::size_t kDecimation = 5;
constexpr int kMaxLag = 40;
constexpr float kVoicedPeak = 0.6F;
// A half frame this quiet against the frame's own level is not voiced, whatever its periodicity.
constexpr float kQuietHalf = 0.002F;

std::uint8_t CoefficientCode(float k, unsigned bits) {
    const float v = k * 127.0F + (k < 0.0F ? 0.6F : 0.4F) * static_cast<float>(1U << (8 - bits));
    // Codes near +1 would wrap to the most negative value; they keep the largest positive one.
    const int byte = static_cast<int>(std::clamp(std::lround(v), -128L, 127L));
    return static_cast<std::uint8_t>((static_cast<unsigned>(byte) & 0xFFU) >> (8 - bits));
}

float CoefficientFromCode(unsigned code, unsigned bits) {
    const auto byte = static_cast<std::int8_t>(static_cast<std::uint8_t>(code << (8 - bits)));
    return static_cast<float>(byte) / 128.0F;
}

std::int16_t ToSample(float value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -0.9999F, 0.9999F) * 32767.0F));
}

}  // namespace

void OpenLpcEncoder::Init(std::size_t frameLength) {
    n_ = frameLength;
    m_ = 3 * frameLength / 2;
    buffer_.assign(m_, 0.0F);
    lowpass_.assign(m_ + n_ / 2, 0.0F);
    window_ = HammingWindow(m_, 1.5863F);
    hpIn_.fill(0.0F);
    hpOut_.fill(0.0F);
    lpOut_.fill(0.0F);
    emphasisIn_.fill(0.0F);
    emphasisOut_.fill(0.0F);
}

float OpenLpcEncoder::HalfPitch(std::span<const float> lowpassed) const {
    std::vector<float> d(lowpassed.size() / kDecimation);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = lowpassed[i * kDecimation];
    std::array<float, kMaxLag + 2> r{};
    Autocorrelate(d, r);
    if (!(r[0] > 0.0F)) return 0.0F;
    // Each lag's sum is made unbiased, so long periods are not handicapped by their shorter overlap.
    const auto count = static_cast<float>(d.size());
    for (std::size_t l = 1; l < r.size() && l < d.size(); ++l)
        r[l] *= count / (count - static_cast<float>(l));
    int best = -1;
    float bestSum = 0.0F;
    for (int l = 6; l <= kMaxLag; ++l) {
        const auto at = static_cast<std::size_t>(l);
        if (r[at] < r[at - 1] || r[at] < r[at + 1]) continue;
        const float sum = r[at - 1] + r[at] + r[at + 1];
        if (best < 0 || sum > bestSum) {
            best = l;
            bestSum = sum;
        }
    }
    if (best < 0) return 0.0F;
    const auto at = static_cast<std::size_t>(best);
    const float weight = r[at - 1] + r[at] + r[at + 1];
    if (!(weight > 0.0F)) return 0.0F;
    const float lag = (r[at - 1] * static_cast<float>(best - 1) + r[at] * static_cast<float>(best) +
                       r[at + 1] * static_cast<float>(best + 1)) /
                      weight;
    if (!(lag > 5.0F && lag < 41.0F) || r[at] / r[0] <= kVoicedPeak) return 0.0F;
    return lag * static_cast<float>(kDecimation);
}

int OpenLpcEncoder::EncodeFrame(std::span<const std::int16_t> samples,
                                std::span<std::uint8_t, kOpenLpcFrameBytes> frame) {
    const std::size_t keep = m_ - n_;
    const std::size_t lowKeep = lowpass_.size() - n_;
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(n_), buffer_.end(), buffer_.begin());
    std::copy(lowpass_.begin() + static_cast<std::ptrdiff_t>(n_), lowpass_.end(), lowpass_.begin());
    for (std::size_t i = 0; i < n_; ++i) {
        const float x = (i < samples.size() ? static_cast<float>(samples[i]) : 0.0F) / 32768.0F;
        const float y =
            0.9459783F * (x - 2.0F * hpIn_[0] + hpIn_[1]) + 1.889039F * hpOut_[0] - 0.8948743F * hpOut_[1];
        hpIn_[1] = hpIn_[0];
        hpIn_[0] = x;
        hpOut_[1] = hpOut_[0];
        hpOut_[0] = y;
        const float low = 0.04699658F * y + 1.6696186F * lpOut_[0] - 0.71661526F * lpOut_[1];
        lpOut_[1] = lpOut_[0];
        lpOut_[0] = low;
        lowpass_[lowKeep + i] = low;
        // Two identical first-order sections of pre-emphasis, each with its own memory.
        float stage = y;
        for (std::size_t s = 0; s < 2; ++s) {
            const float u = 1.584F * stage;
            const float out = 0.7222222223372003F * u - 0.6944444441569992F * emphasisIn_[s] +
                              0.6944444441569992F * emphasisOut_[s];
            emphasisIn_[s] = u;
            emphasisOut_[s] = out;
            stage = out;
        }
        buffer_[keep + i] = stage;
    }

    std::vector<float> windowed(m_);
    for (std::size_t i = 0; i < m_; ++i) windowed[i] = buffer_[i] * window_[i];
    std::array<float, kLpcOrder + 1> r{};
    Autocorrelate(windowed, r);
    std::array<float, kLpcOrder + 1> a{};
    std::array<float, kLpcOrder> k{};
    const float residual = LevinsonDurbin(r, a, k);
    const float gain = std::sqrt(residual);

    const std::span<const float> low(lowpass_);
    float level = 0.0F;
    for (const float v : low) level += v * v;
    std::array<float, 2> periods{};
    for (std::size_t h = 0; h < 2; ++h) {
        const auto half = low.subspan(h * (n_ / 2), m_);
        float energy = 0.0F;
        for (const float v : half) energy += v * v;
        if (energy > kQuietHalf * level && energy > 1e-7F) periods[h] = HalfPitch(half);
    }
    float period = 0.0F;
    if (periods[0] > 0.0F && periods[1] > 0.0F) {
        period = 0.5F * (periods[0] + periods[1]);
    } else {
        period = std::max(periods[0], periods[1]);
    }

    frame[0] = LpcPitchCode(period, kLog8);
    frame[1] = static_cast<std::uint8_t>(LpcGainCode(gain, false) | (periods[0] > 0.0F ? 1U : 0U) |
                                         (periods[1] > 0.0F ? 2U : 0U));
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < kLpcOrder; ++i) {
        float c = k[i];
        if (i < 2) c = static_cast<float>(std::asin(std::clamp(c, -1.0F, 1.0F)) * 2.0 / std::numbers::pi);
        packed = (packed << kBits[i]) | CoefficientCode(c, kBits[i]);
    }
    for (std::size_t b = 0; b < 5; ++b) frame[2 + b] = static_cast<std::uint8_t>((packed >> (8 * b)) & 0xFF);
    return static_cast<int>(kOpenLpcFrameBytes);
}

void OpenLpcDecoder::Init(std::size_t frameLength) {
    n_ = frameLength;
    m_ = 3 * frameLength / 2;
    pitch_ = 0.0F;
    gain_ = 0.0F;
    k_.fill(0.0F);
    lattice_.Clear();
    excitation_ = 0.0F;
    countdown_ = 0;
}

int OpenLpcDecoder::DecodeFrame(std::span<const std::uint8_t, kOpenLpcFrameBytes> frame,
                                std::span<std::int16_t> samples) {
    const auto period = static_cast<float>(LpcPitchFromCode(frame[0], kLog8));
    const std::array<float, 2> halfPitch = {(frame[1] & 1U) != 0 ? period : 0.0F,
                                            (frame[1] & 2U) != 0 ? period : 0.0F};
    const auto gain = static_cast<float>(LpcGainFromCode(frame[1]));
    std::uint64_t packed = 0;
    for (std::size_t b = 0; b < 5; ++b) packed |= std::uint64_t{frame[2 + b]} << (8 * b);
    std::array<float, kLpcOrder> k{};
    for (std::size_t i = kLpcOrder; i-- > 0;) {
        const unsigned bits = kBits[i];
        k[i] = CoefficientFromCode(static_cast<unsigned>(packed & ((1U << bits) - 1U)), bits);
        packed >>= bits;
    }
    for (std::size_t i = 0; i < 2; ++i) k[i] = static_cast<float>(std::sin(k[i] * std::numbers::pi / 2.0));

    const auto n = static_cast<float>(n_);
    std::array<float, kLpcOrder> current = k_;
    std::array<float, kLpcOrder> step{};
    for (std::size_t i = 0; i < kLpcOrder; ++i) step[i] = (k[i] - k_[i]) / n;

    const std::size_t half = n_ / 2;
    const auto halfLength = static_cast<float>(half);
    std::size_t at = 0;
    for (std::size_t h = 0; h < 2; ++h) {
        const float ph = halfPitch[h];
        const std::size_t length = h == 0 ? half : n_ - half;
        float g = gain_;
        const float gainStep = (gain - gain_) / halfLength;
        float p = ph;
        float pitchStep = 0.0F;
        if (pitch_ != 0.0F && ph != 0.0F) {
            p = pitch_;
            pitchStep = (ph - pitch_) / halfLength;
        }
        const float amplitude = std::sqrt((ph != 0.0F ? ph : 3.0F) / static_cast<float>(m_));
        if (ph == 0.0F) countdown_ = 0;
        for (std::size_t i = 0; i < length; ++i, ++at) {
            if (ph == 0.0F) {
                excitation_ = noise_.Centred() * amplitude * g;
            } else if (countdown_ == 0) {
                excitation_ = amplitude * g * 0.25F;
                countdown_ = static_cast<int>(p);
            } else {
                --countdown_;
                excitation_ -= amplitude * g * 0.5F / p;
            }
            const float out = lattice_.Step(excitation_, current);
            if (at < samples.size()) samples[at] = ToSample(out);
            for (std::size_t c = 0; c < kLpcOrder; ++c) current[c] += step[c];
            g += gainStep;
            p += pitchStep;
        }
        pitch_ = ph;
        gain_ = gain;
    }
    k_ = k;
    return static_cast<int>(n_);
}

}  // namespace ringwell
