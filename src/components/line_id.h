// The number by which every manager names a phone line, and through it the line's call, media session
// and audio stream.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ringwell {

class LineId {
  public:
    // All ones: no line, as in "no current line".
    static constexpr std::uint32_t kNoneValue = 0xFFFFFFFF;

    constexpr LineId() = default;
    constexpr explicit LineId(std::uint32_t value) : value_(value) {}

    [[nodiscard]] static constexpr LineId None() { return LineId(); }
    [[nodiscard]] constexpr bool IsNone() const { return value_ == kNoneValue; }
    [[nodiscard]] constexpr std::uint32_t value() const { return value_; }

    // NOLINTNEXTLINE(modernize-use-nullptr): the check mistakes the defaulted comparison's zero
    friend constexpr auto operator<=>(LineId, LineId) = default;

  private:
    std::uint32_t value_ = kNoneValue;
};

}  // namespace ringwell

template <>
struct std::hash<ringwell::LineId> {
    std::size_t operator()(ringwell::LineId line) const noexcept {
        return std::hash<std::uint32_t>{}(line.value());
    }
};
