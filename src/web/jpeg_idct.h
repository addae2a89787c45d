// The 8 x 8 inverse DCT of baseline JPEG in its fast floating-point factorisation, with the level shift
// and the clamp to 0..255 folded into one table look-up.
#pragma once

#include <array>
#include <cstdint>

namespace ringwell {

// Row and column scale factors of the factorisation; a quantization table is multiplied by
// kIdctScale[row] * kIdctScale[column] once, when it is read.
inline constexpr std::array<float, 8> kIdctScale = {1.0F, 1.3870399F, 1.306563F,  1.1758755F,
                                                    1.0F, 0.785695F,  0.5411961F, 0.2758994F};

// Natural-order index of the n-th coefficient in the zig-zag order in which a scan sends them.
inline constexpr std::array<std::uint8_t, 64> kZigZagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Clamps a sample offset by 256: entries 0..255 give 0, 256..511 the index less 256, and on up to 1407
// the pattern that makes a level-shifted, 10-bit-masked transform output land on its clamped value.
[[nodiscard]] const std::array<std::uint8_t, 1408>& JpegRangeLimit();
inline constexpr std::size_t kRangeLimitBase = 256;

// Transforms one block: `coefficients` in natural order, `quant` the scaled table in natural order; the
// 64 samples go to `out`, rows of `stride` bytes.
void JpegInverseDct(const std::array<std::int32_t, 64>& coefficients, const std::array<float, 64>& quant,
                    std::uint8_t* out, std::size_t stride);

}  // namespace ringwell
