// The bounds-checked reader through which received bytes are read: each take either yields the whole field
// or nothing, and never moves past the end of the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/memory/checked_size.h"

namespace ringwell {

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] std::size_t Remaining() const { return bytes_.size() - position_; }
    [[nodiscard]] std::size_t Position() const { return position_; }
    [[nodiscard]] bool AtEnd() const { return Remaining() == 0; }

    // The next n bytes, or nothing (and no move) when fewer remain.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> Take(std::size_t n) {
        if (!FitsWithin(bytes_.size(), position_, n)) return std::nullopt;
        const auto field = bytes_.subspan(position_, n);
        position_ += n;
        return field;
    }
    [[nodiscard]] std::optional<std::uint8_t> U8() {
        const auto field = Take(1);
        if (!field) return std::nullopt;
        return (*field)[0];
    }
    // Network order.
    [[nodiscard]] std::optional<std::uint16_t> U16() {
        const auto field = Take(2);
        if (!field) return std::nullopt;
        return static_cast<std::uint16_t>(((*field)[0] << 8) | (*field)[1]);
    }
    [[nodiscard]] std::optional<std::uint32_t> U32() {
        const auto field = Take(4);
        if (!field) return std::nullopt;
        return (std::uint32_t{(*field)[0]} << 24) | (std::uint32_t{(*field)[1]} << 16) |
               (std::uint32_t{(*field)[2]} << 8) | std::uint32_t{(*field)[3]};
    }
    // Least significant byte first, for the records this phone stores itself.
    [[nodiscard]] std::optional<std::uint16_t> U16Le() {
        const auto field = Take(2);
        if (!field) return std::nullopt;
        return static_cast<std::uint16_t>((*field)[0] | ((*field)[1] << 8));
    }
    [[nodiscard]] std::optional<std::uint32_t> U32Le() {
        const auto field = Take(4);
        if (!field) return std::nullopt;
        return std::uint32_t{(*field)[0]} | (std::uint32_t{(*field)[1]} << 8) |
               (std::uint32_t{(*field)[2]} << 16) | (std::uint32_t{(*field)[3]} << 24);
    }
    // Steps over exactly n bytes; false (and no move) when fewer remain.
    bool Skip(std::size_t n) { return Take(n).has_value(); }
    // Steps over at most n bytes; the count stepped over.
    std::size_t SkipUpTo(std::size_t n) {
        const std::size_t step = n < Remaining() ? n : Remaining();
        position_ += step;
        return step;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace ringwell
