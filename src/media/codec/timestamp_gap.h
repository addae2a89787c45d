// How far a received payload lies after the timestamp at which the decoder expected it, in the RTP
// timestamp's own modulo arithmetic, and how much of that a decoder may fill.
#pragma once

#include <cstdint>
#include <optional>

namespace ringwell {

// A payload this far or further after the expected timestamp belongs to a new talk spurt or a restarted
// sender: nothing is filled.
inline constexpr std::uint32_t kLargestFilledGap = 6000;
// At most this many samples of a gap are filled, so that one odd packet never holds up the audio thread.
inline constexpr std::uint32_t kGapFillCap = 960;

// Samples missing between the expected timestamp and `timestamp`: 0 before the first payload, for a
// payload that arrives on time or goes backwards (half the timestamp range or more), and for gaps of
// kLargestFilledGap or more; otherwise the gap, capped at kGapFillCap.
[[nodiscard]] constexpr std::uint32_t SamplesToFill(std::optional<std::uint32_t> expected,
                                                    std::uint32_t timestamp) {
    if (!expected) return 0;
    const std::uint32_t gap = timestamp - *expected;  // wraps with the timestamp
    if (gap == 0 || gap >= kLargestFilledGap) return 0;
    return gap < kGapFillCap ? gap : kGapFillCap;
}

// True when `a` lies after `b` in the RTP timestamp's modulo arithmetic.
[[nodiscard]] constexpr bool TimestampAfter(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ahead = a - b;
    return ahead != 0 && ahead < 0x80000000U;
}

}  // namespace ringwell
