// A line's decoded far-end audio waiting to be played, in the order it arrived: frames of any length, and
// gaps where frames were lost.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "codecs/voice/voice_loss_concealer.h"
#include "components/sample_block.h"

namespace ringwell {

class PlayoutQueue {
  public:
    void Append(SampleBlock frame);
    void Clear();
    [[nodiscard]] std::uint32_t TotalSamples() const { return total_; }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

    // Fills the block from the front: a frame that fits is used up, a longer one gives its first part and
    // keeps the rest. With a concealer every real sample also goes into its history and a gap is made up
    // by it; without one a gap plays as silence. The block must not be longer than what is queued.
    void TakeBlock(std::span<std::int16_t> block, CVoiceLossConcealer* concealer);

    // Drops whole frames from the front while the budget lasts; each lowers it by its length.
    void DiscardFront(std::uint32_t& budget);

  private:
    struct Entry {
        std::vector<std::int16_t> samples;  // empty for a gap
        std::uint32_t count = 0;
        std::uint32_t used = 0;
    };

    std::deque<Entry> entries_;
    std::uint32_t total_ = 0;
};

}  // namespace ringwell
