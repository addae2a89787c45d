// Multi-byte fields in network order (big-endian): typed loads and stores at an offset of a byte span,
// the reversed copy that turns a field of any width between host and network order, and byte reversal of
// a value. Every access is checked against the span; a field that does not fit is refused, never read or
// written in part.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/memory/checked_size.h"

namespace ringwell {

// The value read from `sizeof(T)` bytes at `offset`, most significant byte first; nothing when the field
// does not lie inside the span.
template <std::unsigned_integral T>
[[nodiscard]] constexpr std::optional<T> LoadBigEndian(std::span<const std::byte> bytes,
                                                       std::size_t offset = 0) {
    if (!FitsWithin(bytes.size(), offset, sizeof(T))) return std::nullopt;
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        if constexpr (sizeof(T) > 1) value = static_cast<T>(value << 8);
        value = static_cast<T>(value | std::to_integer<T>(bytes[offset + i]));
    }
    return value;
}

// Writes the value at `offset`, most significant byte first. False, with the span untouched, when the
// field does not lie inside it.
template <std::unsigned_integral T>
[[nodiscard]] constexpr bool StoreBigEndian(std::span<std::byte> bytes, std::size_t offset, T value) {
    if (!FitsWithin(bytes.size(), offset, sizeof(T))) return false;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        bytes[offset + i] = static_cast<std::byte>(value & 0xFFU);
        if constexpr (sizeof(T) > 1) value = static_cast<T>(value >> 8);
    }
    return true;
}

[[nodiscard]] constexpr std::optional<std::uint16_t> LoadBe16(std::span<const std::byte> bytes,
                                                              std::size_t offset = 0) {
    return LoadBigEndian<std::uint16_t>(bytes, offset);
}
[[nodiscard]] constexpr std::optional<std::uint32_t> LoadBe32(std::span<const std::byte> bytes,
                                                              std::size_t offset = 0) {
    return LoadBigEndian<std::uint32_t>(bytes, offset);
}
[[nodiscard]] constexpr std::optional<std::uint64_t> LoadBe64(std::span<const std::byte> bytes,
                                                              std::size_t offset = 0) {
    return LoadBigEndian<std::uint64_t>(bytes, offset);
}
[[nodiscard]] constexpr bool StoreBe16(std::span<std::byte> bytes, std::size_t offset, std::uint16_t value) {
    return StoreBigEndian(bytes, offset, value);
}
[[nodiscard]] constexpr bool StoreBe32(std::span<std::byte> bytes, std::size_t offset, std::uint32_t value) {
    return StoreBigEndian(bytes, offset, value);
}
[[nodiscard]] constexpr bool StoreBe64(std::span<std::byte> bytes, std::size_t offset, std::uint64_t value) {
    return StoreBigEndian(bytes, offset, value);
}

// The value with its bytes in the opposite order. A signed value keeps its width, so a 16-bit value
// widened afterwards takes the sign of its new top byte.
template <std::integral T>
[[nodiscard]] constexpr T ReverseBytes(T value) {
    auto in = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out = (out << 8) | (in & 0xFFU);
        in >>= 8;
    }
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(out));
}

// Copies the source into the first source.size() bytes of the destination in reverse order, so that
// destination[i] = source[n - 1 - i]. The two may overlap, or be the same bytes. False, with the
// destination untouched, when it is shorter than the source; an empty source copies nothing.
bool CopyReversed(std::span<std::byte> destination, std::span<const std::byte> source);

}  // namespace ringwell
