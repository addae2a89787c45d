// The 16-bit fixed-point operations in which the GSM coder is written.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace ringwell::gsm {

constexpr std::int16_t Saturate(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

constexpr std::int16_t Add(int a, int b) { return Saturate(static_cast<std::int64_t>(a) + b); }
constexpr std::int16_t Sub(int a, int b) { return Saturate(static_cast<std::int64_t>(a) - b); }

// Product of two Q15 values, truncated; -1 times -1 saturates.
constexpr std::int16_t Mult(int a, int b) {
    if (a == -32768 && b == -32768) return 32767;
    return static_cast<std::int16_t>((a * b) >> 15);
}

// Q15 product with a wider second operand, truncated and left unsaturated.
constexpr std::int32_t MultWide(int a, std::int32_t b) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 15);
}

constexpr std::int16_t Abs(int a) {
    return a == -32768 ? std::int16_t{32767} : static_cast<std::int16_t>(a < 0 ? -a : a);
}

// Left shifts that bring a non-zero 32-bit value to its normal form (bit 30 differing from the sign).
constexpr int Norm(std::int32_t a) {
    if (a == 0) return 0;
    const std::uint32_t magnitude = static_cast<std::uint32_t>(a < 0 ? ~a : a);
    return std::countl_zero(magnitude) - 1;
}

// num / denom in Q15 for 0 <= num <= denom.
constexpr std::int16_t Div(int num, int denom) {
    if (num == 0) return 0;
    std::int32_t remainder = num;
    int quotient = 0;
    for (int k = 0; k < 15; ++k) {
        quotient <<= 1;
        remainder <<= 1;
        if (remainder >= denom) {
            remainder -= denom;
            ++quotient;
        }
    }
    return static_cast<std::int16_t>(quotient);
}

}  // namespace ringwell::gsm
