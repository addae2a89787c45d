#include "media/audio/sample_volume.h"

#include <algorithm>
#include <limits>

namespace ringwell {

std::int32_t VolumeFactor(std::uint32_t percent) {
    const std::uint32_t rest = percent % 100;
    // 2.56 x rest, rounded to the nearest whole step.
    const std::uint32_t fraction = (rest * 256 + 50) / 100;
    const std::uint64_t factor = 256ULL * (percent / 100) + fraction;
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(factor, std::numeric_limits<std::int32_t>::max()));
}

void ApplyVolume(std::span<std::int16_t> samples, std::uint32_t percent) {
    if (percent == 100) return;
    const std::int64_t factor = VolumeFactor(percent);
    for (std::int16_t& sample : samples) {
        const std::int64_t scaled = (static_cast<std::int64_t>(sample) * 256 * factor) >> 16;
        sample = static_cast<std::int16_t>(std::clamp<std::int64_t>(
            scaled, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    }
}

}  // namespace ringwell
