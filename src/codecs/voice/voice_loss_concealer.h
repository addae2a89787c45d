// Fills gaps in played-out audio from the most recent good audio, joined on smoothly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ringwell {

class CVoiceLossConcealer {
  public:
    // capacity is the history kept, in samples. The phone also passes the longest gap it will ask to fill;
    // concealment itself does not depend on it.
    CVoiceLossConcealer(int capacity, int longestGap);

    int Init();
    void Close();

    void AddHistory(std::span<const std::int16_t> samples);
    void Conceal(std::span<std::int16_t> out);

    [[nodiscard]] std::size_t Fill() const { return fill_; }
    [[nodiscard]] std::size_t Concealed() const { return concealed_; }
    [[nodiscard]] int LongestGap() const { return longestGap_; }

  private:
    std::int16_t At(std::size_t offsetFromStart) const {
        return ring_[(start_ + offsetFromStart) % ring_.size()];
    }

    std::size_t capacity_;
    int longestGap_;
    std::size_t start_ = 0;
    std::size_t fill_ = 0;
    std::vector<std::int16_t> ring_;
    std::size_t concealed_ = 0;
    bool closed_ = true;
};

}  // namespace ringwell
