// The 4-bit IMA ADPCM waveform coder: a predicted value and an index into the 89 standard step sizes, two
// codes a byte, the earlier sample in the high four bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

inline constexpr int kAdpcmMaxStepIndex = 88;

struct AdpcmState {
    std::int16_t predicted = 0;
    std::int8_t stepIndex = 0;
};

// Codes the samples into ceil(count / 2) bytes and returns that number. With an odd count the low four bits
// of the last byte are zero and the state stops at the last real sample.
std::size_t AdpcmEncode(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
                        AdpcmState& state);

// Decodes at most samples.size() samples from the codes, high four bits first, and returns how many were
// written: two a byte, fewer when the output runs out. A step index outside 0 to 88 is taken as the
// nearest valid one.
std::size_t AdpcmDecode(std::span<const std::uint8_t> codes, std::span<std::int16_t> samples,
                        AdpcmState& state);

}  // namespace ringwell
