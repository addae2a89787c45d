// The GSM coder's short-term (LPC) part: log-area ratios decoded and interpolated into reflection
// coefficients, and the lattice filters of analysis and synthesis.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/voice/gsm_codec.h"

namespace ringwell::gsm {

using Coefficients = std::array<std::int16_t, 8>;

// Coded log-area ratios (as carried in the frame) to their decoded values.
Coefficients DecodeLars(const std::array<std::int16_t, 8>& larc);

// Runs fn(first, count, reflection coefficients) over the frame's four stretches (13, 14, 13 and 120
// samples), interpolating between the previous and the current frame's decoded log-area ratios.
template <typename Fn>
void ForEachStretch(const Coefficients& previous, const Coefficients& current, Fn fn);

// Filters the residual out of samples in place.
void AnalysisFilter(std::array<std::int16_t, 8>& lattice, const Coefficients& rp,
                    std::span<std::int16_t> samples);

// Filters the residual back into speech; out may be the residual itself.
void SynthesisFilter(std::array<std::int16_t, 9>& lattice, const Coefficients& rp,
                     std::span<const std::int16_t> residual, std::span<std::int16_t> out);

Coefficients InterpolatedReflections(const Coefficients& previous, const Coefficients& current, int stretch);

template <typename Fn>
void ForEachStretch(const Coefficients& previous, const Coefficients& current, Fn fn) {
    constexpr std::array<int, 5> kStarts = {0, 13, 27, 40, 160};
    for (int stretch = 0; stretch < 4; ++stretch) {
        const auto first = static_cast<std::size_t>(kStarts[static_cast<std::size_t>(stretch)]);
        const auto end = static_cast<std::size_t>(kStarts[static_cast<std::size_t>(stretch) + 1]);
        fn(first, end - first, InterpolatedReflections(previous, current, stretch));
    }
}

}  // namespace ringwell::gsm
