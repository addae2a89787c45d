// The conversions between the coders' float samples and the phone's 16-bit ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace ringwell {

inline void SamplesToFloat(std::span<const std::int16_t> in, std::span<float> out) {
    std::transform(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min(in.size(), out.size())),
                   out.begin(), [](std::int16_t s) { return static_cast<float>(s); });
}

// Clamped to the 16-bit range, the fraction dropped.
[[nodiscard]] inline std::int16_t FloatToSampleTruncated(float value) {
    if (!(value > -32768.0F)) return -32768;  // also NaN
    if (value > 32767.0F) return 32767;
    return static_cast<std::int16_t>(value);
}

// Clamped a little inside the 16-bit range, then rounded half up.
[[nodiscard]] inline std::int16_t FloatToSampleRounded(float value) {
    constexpr float kLimit = 32000.0F;
    if (!(value > -kLimit)) value = -kLimit;  // also NaN
    if (value > kLimit) value = kLimit;
    return static_cast<std::int16_t>(std::floor(value + 0.5F));
}

}  // namespace ringwell
