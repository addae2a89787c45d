// The fixed tables of the CELP coder: LSP quantiser levels, pitch delays, the two gain quantisers, the
// overlapped ternary stochastic codebook, and what is derived from them once (sub-multiple delays and the
// fractional-delay interpolation taps).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ringwell {

inline constexpr int kCelpLspCount = 10;
inline constexpr int kCelpDelayCount = 256;
inline constexpr int kCelpGainLevels = 32;
inline constexpr int kCelpCodewords = 256;
inline constexpr int kCelpCodebookLength = 632;
inline constexpr int kCelpInterpolationTaps = 8;

inline constexpr std::array<unsigned, kCelpLspCount> kCelpLspBits = {3, 4, 4, 4, 4, 3, 3, 3, 3, 3};

// Levels of LSP i in hertz; 8 or 16 of them by its bit count.
[[nodiscard]] std::span<const float> CelpLspLevels(int lsp);

// Pitch delay of each index in samples, 20 to 147.
[[nodiscard]] const std::array<float, kCelpDelayCount>& CelpDelays();

// Up to three indices whose delays are nearest d/2, d/3 and d/4 (those not below 20); -1 where there is none.
[[nodiscard]] const std::array<std::array<int, 3>, kCelpDelayCount>& CelpSubMultiples();

extern const std::array<float, kCelpGainLevels> kCelpPitchGains;
extern const std::array<float, kCelpGainLevels> kCelpCodebookGains;
extern const std::array<float, kCelpGainLevels - 1> kCelpCodebookGainMidpoints;
extern const std::array<std::int8_t, kCelpCodebookLength> kCelpCodebook;

// Taps for the fraction's interpolation (samples -3 to +4 from the one before the point), or null for
// a delay without a known fraction.
[[nodiscard]] const std::array<float, kCelpInterpolationTaps>* CelpFractionTaps(float fraction);

}  // namespace ringwell
