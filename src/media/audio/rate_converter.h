// Converts 16-bit samples from one rate to another by linear interpolation between neighbouring samples,
// keeping its place across calls so that a stream converted block by block joins without a step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ringwell {

class RateConverter {
  public:
    // Starts over at a new pair of rates; a ratio that is not positive converts one to one.
    void SetRates(std::uint32_t inRate, std::uint32_t outRate);
    // Back to the initial state: 8000 to 8000, nothing pending.
    void Reset();

    // Appends up to `outCount` converted samples to `out`, reading from `in` as needed; the count of input
    // samples read.
    std::size_t Convert(std::size_t outCount, std::span<const std::int16_t> in,
                        std::vector<std::int16_t>& out);

    // Converted input waiting to make up a whole block (used for recording).
    [[nodiscard]] std::vector<std::int16_t>& pending() { return pending_; }

  private:
    double step_ = 1.0;
    double phase_ = 1.0;
    // Each sample is held in the upper 16 bits, so the interpolation keeps 16 bits below the point.
    std::int32_t previous_ = 0;
    std::int32_t current_ = 0;
    std::vector<std::int16_t> pending_;
};

}  // namespace ringwell
