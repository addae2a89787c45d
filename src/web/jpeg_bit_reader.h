// Reads the entropy-coded bits of a JPEG scan, most significant first, taking stuffed zero bytes out and
// stopping at any marker, where it supplies one bits as a padded segment would end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

class JpegBitReader {
  public:
    JpegBitReader(std::span<const std::uint8_t> data, std::size_t position) : data_(data), at_(position) {}

    // The next n bits (1 to 16) without taking them.
    [[nodiscard]] std::uint32_t Peek(int n) {
        Fill(n);
        return static_cast<std::uint32_t>(window_ >> (bits_ - n)) & ((1U << n) - 1U);
    }
    void Skip(int n) {
        Fill(n);
        bits_ -= n;
    }
    [[nodiscard]] std::uint32_t Take(int n) {
        const std::uint32_t value = Peek(n);
        bits_ -= n;
        return value;
    }

    // At a restart interval's end: the bits left of the byte are padding, and the RSTn marker that
    // follows (after any fill bytes) is passed over.
    void Restart() {
        window_ = 0;
        bits_ = 0;
        while (at_ + 1 < data_.size() && data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) ++at_;
        if (at_ + 1 < data_.size() && data_[at_] == 0xFF && (data_[at_ + 1] & 0xF8) == 0xD0) at_ += 2;
    }

  private:
    static constexpr std::uint8_t kPadding = 0xFF;

    // Never reads past a marker or the end, so a truncated scan decodes to padding, not beyond its input.
    std::uint8_t NextByte() {
        if (at_ >= data_.size()) return kPadding;
        const std::uint8_t b = data_[at_];
        if (b != 0xFF) {
            ++at_;
            return b;
        }
        if (at_ + 1 < data_.size() && data_[at_ + 1] == 0x00) {
            at_ += 2;
            return 0xFF;
        }
        return kPadding;
    }
    void Fill(int n) {
        while (bits_ < n) {
            window_ = (window_ << 8) | NextByte();
            bits_ += 8;
        }
    }

    std::span<const std::uint8_t> data_;
    std::size_t at_;
    std::uint64_t window_ = 0;
    int bits_ = 0;
};

}  // namespace ringwell
