// The 64-bit block cipher under the voice payload cipher: a key schedule of 18 subkeys and four 256-word
// substitution boxes, and one block's encryption in 16 rounds.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ringwell {

struct BlowfishSchedule {
    std::array<std::uint32_t, 18> subkeys{};
    std::array<std::array<std::uint32_t, 256>, 4> boxes{};
};

// The schedule for a key of 1 to 72 bytes (a longer key is cut to 72; an empty one keys with nothing mixed
// in).
[[nodiscard]] BlowfishSchedule BlowfishKeySchedule(std::span<const std::uint8_t> key);

// Encrypts the block held as its left and right big-endian words, in place.
void BlowfishEncryptBlock(const BlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right);

}  // namespace ringwell
