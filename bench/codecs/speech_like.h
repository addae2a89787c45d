// A deterministic signal with the rough shape of speech (voiced harmonics under a syllable-rate envelope,
// with some noise), so that benchmarks need no recordings.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace ringwell::bench {

inline std::vector<std::int16_t> SpeechLike(std::size_t count) {
    std::vector<std::int16_t> samples(count);
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 300.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4.0 * t);
        double voiced = 0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic) {
            voiced += std::sin(2 * std::numbers::pi * 130.0 * harmonic * t) / harmonic;
        }
        samples[i] = static_cast<std::int16_t>(
            std::clamp(6000.0 * envelope * voiced + noise(random), -32768.0, 32767.0));
    }
    return samples;
}

}  // namespace ringwell::bench
