// Gathers captured samples into whole frames of one fixed length, in their order, for a frame coder:
// samples that do not yet make a frame wait for the next call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ringwell {

class FrameGatherer {
  public:
    explicit FrameGatherer(std::size_t frameSamples) : frame_(frameSamples) {}

    // Adds the samples; `onFrame` is called with each frame they complete, in order. The frame it sees is
    // valid until it returns.
    template <typename OnFrame>
    void Add(std::span<const std::int16_t> samples, OnFrame&& onFrame) {
        while (!samples.empty()) {
            const std::size_t take = std::min(samples.size(), frame_.size() - fill_);
            std::copy_n(samples.begin(), take, frame_.begin() + static_cast<std::ptrdiff_t>(fill_));
            fill_ += take;
            samples = samples.subspan(take);
            if (fill_ < frame_.size()) break;
            fill_ = 0;
            onFrame(std::span<const std::int16_t>(frame_));
        }
    }

    // Drops the samples in hand.
    void Clear() { fill_ = 0; }
    [[nodiscard]] bool Empty() const { return fill_ == 0; }

  private:
    std::vector<std::int16_t> frame_;
    std::size_t fill_ = 0;
};

}  // namespace ringwell
