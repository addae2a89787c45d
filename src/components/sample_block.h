// A block of 16-bit speech samples at 8000 a second handed from one manager to another, or a gap that
// stands for samples that were lost and are to be concealed. Moving a block hands it over.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ringwell {

class SampleBlock {
  public:
    SampleBlock() = default;
    explicit SampleBlock(std::vector<std::int16_t> samples)
        : samples_(std::move(samples)), count_(static_cast<std::uint32_t>(samples_.size())) {}
    // `count` samples that are missing.
    [[nodiscard]] static SampleBlock Gap(std::uint32_t count) {
        SampleBlock block;
        block.count_ = count;
        return block;
    }

    SampleBlock(SampleBlock&& other) noexcept
        : samples_(std::move(other.samples_)), count_(std::exchange(other.count_, 0)) {}
    SampleBlock& operator=(SampleBlock&& other) noexcept {
        samples_ = std::move(other.samples_);
        count_ = std::exchange(other.count_, 0);
        return *this;
    }
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;
    ~SampleBlock() = default;

    [[nodiscard]] bool IsGap() const { return samples_.empty() && count_ != 0; }
    [[nodiscard]] bool empty() const { return count_ == 0; }
    // The number of samples the block stands for, present or missing.
    [[nodiscard]] std::uint32_t count() const { return count_; }
    // The samples; empty for a gap.
    [[nodiscard]] std::span<const std::int16_t> samples() const { return samples_; }
    [[nodiscard]] std::span<std::int16_t> samples() { return samples_; }

  private:
    std::vector<std::int16_t> samples_;
    std::uint32_t count_ = 0;
};

}  // namespace ringwell
