// DTMF digits waiting to be played to the speaker or sent in place of the microphone, one 100 ms block at a
// time. Each digit sounds for its blocks and is followed by one block of silence, so that the same digit
// twice is heard, and detected, as two.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace ringwell {

class DigitQueue {
  public:
    // A code without a tone is refused.
    bool Append(std::uint32_t code);
    void Clear();
    [[nodiscard]] bool empty() const { return codes_.empty(); }

    // Writes the first digit's next block; the digit ends after `toneBlocks` blocks of tone (at least one)
    // and its gap. True when this block is the first of a digit.
    bool NextBlock(std::span<std::int16_t> block, std::uint32_t toneBlocks);

  private:
    std::deque<std::uint32_t> codes_;
    std::uint32_t position_ = 0;
};

// The blocks of tone per digit for a tone length in samples: the length counts in 1600s, and a digit is
// never shorter than one block.
[[nodiscard]] std::uint32_t DigitToneBlocks(std::int32_t toneLengthInSamples);

}  // namespace ringwell
