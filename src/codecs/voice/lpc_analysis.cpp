#include "codecs/voice/lpc_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ringwell {

std::vector<float> HammingWindow(std::size_t n, float scale) {
    std::vector<float> w(n, scale);
    if (n < 2) return w;
    const double span = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        w[i] = static_cast<float>(
            (0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / span)) * scale);
    }
    return w;
}

void Autocorrelate(std::span<const float> x, std::span<float> r) {
    for (std::size_t l = 0; l < r.size(); ++l) {
        double sum = 0.0;
        for (std::size_t i = l; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i - l];
        r[l] = static_cast<float>(sum);
    }
}

float LevinsonDurbin(std::span<const float> r, std::span<float> predictor, std::span<float> reflection) {
    const std::size_t p = reflection.size();
    std::fill(predictor.begin(), predictor.end(), 0.0F);
    std::fill(reflection.begin(), reflection.end(), 0.0F);
    predictor[0] = 1.0F;
    // Below this a frame is digital silence, or so near it that the recursion would divide by noise.
    constexpr float kNoPower = 1e-9F;
    if (!(r[0] > kNoPower) || !std::isfinite(r[0])) return 0.0F;

    std::array<double, kLpcOrder + 2> a{};
    std::array<double, kLpcOrder + 2> previous{};
    a[0] = 1.0;
    double error = r[0];
    for (std::size_t i = 1; i <= p; ++i) {
        double acc = r[i];
        for (std::size_t j = 1; j < i; ++j) acc += a[j] * r[i - j];
        const double k = -acc / error;
        if (!std::isfinite(k) || std::abs(k) >= 1.0) break;  // keep the stable predictor found so far
        previous = a;
        for (std::size_t j = 1; j < i; ++j) a[j] = previous[j] + k * previous[i - j];
        a[i] = k;
        reflection[i - 1] = static_cast<float>(k);
        error *= 1.0 - k * k;
    }
    for (std::size_t i = 0; i <= p; ++i) predictor[i] = static_cast<float>(a[i]);
    return static_cast<float>(std::max(error, 0.0));
}

bool PredictorToReflection(std::span<const float> predictor, std::span<float> reflection) {
    const std::size_t p = reflection.size();
    std::array<double, kLpcOrder + 2> a{};
    for (std::size_t i = 0; i <= p; ++i) a[i] = predictor[i];
    for (std::size_t m = p; m >= 1; --m) {
        const double k = a[m];
        if (!(std::abs(k) < 1.0)) {
            std::fill(reflection.begin(), reflection.end(), 0.0F);
            return false;
        }
        reflection[m - 1] = static_cast<float>(k);
        const double scale = 1.0 / (1.0 - k * k);
        std::array<double, kLpcOrder + 2> next{};
        for (std::size_t i = 1; i < m; ++i) next[i] = (a[i] - k * a[m - i]) * scale;
        for (std::size_t i = 1; i < m; ++i) a[i] = next[i];
    }
    return true;
}

float SynthesisLattice::Step(float excitation, std::span<const float, kLpcOrder> k) {
    float f = excitation;
    for (std::size_t i = kLpcOrder; i >= 1; --i) {
        f -= k[i - 1] * memory_[i - 1];
        memory_[i] = k[i - 1] * f + memory_[i - 1];
    }
    memory_[0] = f;
    return f;
}

int AutocorrelationPeak(std::span<const float> r, int minLag, int maxLag) {
    const int last = std::min(maxLag, static_cast<int>(r.size()) - 1);
    int best = -1;
    for (int l = std::max(minLag, 1); l <= last; ++l) {
        const float v = r[static_cast<std::size_t>(l)];
        const bool rises = v >= r[static_cast<std::size_t>(l - 1)];
        const bool falls = l == last || v >= r[static_cast<std::size_t>(l + 1)];
        if (!rises || !falls || !(v > 0.0F)) continue;
        if (best < 0 || v > r[static_cast<std::size_t>(best)]) best = l;
    }
    return best;
}

float ParabolicOffset(float left, float centre, float right) {
    const float curve = left - 2.0F * centre + right;
    if (!(curve < 0.0F)) return 0.0F;
    return std::clamp(0.5F * (left - right) / curve, -0.5F, 0.5F);
}

}  // namespace ringwell
