// Random bytes, random numbers in a range, and 16-byte identifiers, all from the system's random source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

// Fills the bytes from the system's random source. False, with an error raised, when the system has none:
// there is no weaker fallback. An empty span is left alone and succeeds.
bool VsGenRandom(std::span<std::byte> bytes);
bool VsGenRandom(std::span<std::uint8_t> bytes);

// A random number from low up to, not including, high; low when the two are equal. The upper bound comes
// first, as every caller writes it. The subtraction is unsigned: with high below low the result runs past
// high. Without a random source the process stops with a message, since no caller could go on safely
// with a number that is not random.
[[nodiscard]] std::uint32_t VsRandomRange(std::uint32_t high, std::uint32_t low);

// A new identifier: 8 random bytes, then the process id XOR 0xFB4E37EA and a process-wide counter, each
// least significant byte first, so two made at once in one process always differ. False, with an error
// raised, without a random source.
using VsId128 = std::array<std::uint8_t, 16>;
bool VsGenerateId128(VsId128& id);

}  // namespace ringwell
