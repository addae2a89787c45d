// Loudness in percent applied to 16-bit samples: 100 leaves them alone, 50 halves them, and a loud sample
// made louder stops at the largest value instead of wrapping round.
#pragma once

#include <cstdint>
#include <span>

namespace ringwell {

// The scale of a percentage in 1/256 steps: 256 for each whole 100, and 2.56 for each percent beyond.
[[nodiscard]] std::int32_t VolumeFactor(std::uint32_t percent);

void ApplyVolume(std::span<std::int16_t> samples, std::uint32_t percent);

}  // namespace ringwell
