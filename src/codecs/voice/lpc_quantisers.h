// The gain and pitch quantisers that the two LPC vocoders share: logarithmic codes in one byte each.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ringwell {

inline constexpr double kLpcGainDecodeScale = 5.820721769499418;

// (ln(1 + 0.1718 G) * 256 + 2) with the low two bits cleared, the voicing flags' place. The loudest frames
// stay at the top code instead of wrapping round to silence.
inline std::uint8_t LpcGainCode(double gain, bool roundToNearest) {
    const double v = std::log1p(0.1718 * std::max(gain, 0.0)) * 256.0;
    const double whole = roundToNearest ? std::round(v) : std::floor(v);
    const int code = static_cast<int>(std::clamp(whole, 0.0, 255.0)) + 2;
    return static_cast<std::uint8_t>(std::min(code, 255) & 0xFC);
}

inline double LpcGainFromCode(std::uint8_t code) {
    return (std::exp(code / 256.0) - 1.0) * kLpcGainDecodeScale;
}

// ln(P / 25) / ln(base) * 256 for a voiced period P; 0 is kept for unvoiced, so voiced codes are 1 to 255
// (periods beyond the code's range take its nearest end rather than wrapping).
inline std::uint8_t LpcPitchCode(double period, double logBase) {
    if (!(period > 0.0)) return 0;
    const double v = std::floor(std::log(period / 25.0) / logBase * 256.0);
    return static_cast<std::uint8_t>(std::clamp(v, 1.0, 255.0));
}

inline double LpcPitchFromCode(std::uint8_t code, double logBase) {
    return code == 0 ? 0.0 : std::exp(logBase * code / 256.0) * 25.0;
}

}  // namespace ringwell
