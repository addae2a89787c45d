// Size arithmetic that refuses to wrap: a length read from outside, or a size summed or multiplied from
// parts, goes through these before anything is allocated or copied with it.
#pragma once

#include <cstddef>
#include <optional>

namespace ringwell {

// a + b, or nothing when the sum does not fit in a size.
[[nodiscard]] constexpr std::optional<std::size_t> CheckedAdd(std::size_t a, std::size_t b) {
    std::size_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

// a × b, or nothing when the product does not fit in a size.
[[nodiscard]] constexpr std::optional<std::size_t> CheckedMultiply(std::size_t a, std::size_t b) {
    std::size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// True when `length` bytes starting at `offset` lie inside a block of `size` bytes. Written so that no
// offset or length, however large, can wrap past the end.
[[nodiscard]] constexpr bool FitsWithin(std::size_t size, std::size_t offset, std::size_t length) {
    return offset <= size && length <= size - offset;
}

}  // namespace ringwell
