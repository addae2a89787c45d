// Fields packed least significant bit first into a fixed frame: bit n of the frame is bit (n mod 8) of byte
// n / 8. The vocoders' frames are laid out this way.
#pragma once

#include <cstdint>
#include <span>

namespace ringwell {

class LsbBitWriter {
  public:
    // The frame is cleared first, so bits that no field covers are zero.
    explicit LsbBitWriter(std::span<std::uint8_t> frame) : frame_(frame) {
        for (std::uint8_t& byte : frame_) byte = 0;
    }
    // The low width bits of value; bits past the frame are dropped.
    void Put(unsigned value, unsigned width) {
        for (unsigned b = 0; b < width; ++b, ++bit_) {
            if (bit_ / 8 >= frame_.size()) return;
            if (((value >> b) & 1U) != 0) frame_[bit_ / 8] |= static_cast<std::uint8_t>(1U << (bit_ % 8));
        }
    }

  private:
    std::span<std::uint8_t> frame_;
    std::size_t bit_ = 0;
};

class LsbBitReader {
  public:
    explicit LsbBitReader(std::span<const std::uint8_t> frame) : frame_(frame) {}
    // Bits past the frame read as zero.
    unsigned Get(unsigned width) {
        unsigned value = 0;
        for (unsigned b = 0; b < width; ++b, ++bit_) {
            if (bit_ / 8 < frame_.size() &&
                ((static_cast<unsigned>(frame_[bit_ / 8]) >> (bit_ % 8)) & 1U) != 0)
                value |= 1U << b;
        }
        return value;
    }

  private:
    std::span<const std::uint8_t> frame_;
    std::size_t bit_ = 0;
};

}  // namespace ringwell
