// How a string is stored in a byte stream: its length as 4 bytes, least significant first, then its
// bytes without a terminator. Written for any stream that reads and writes spans of bytes.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

// A record longer than this is refused when read: a length that large is damage, not text.
inline constexpr std::uint32_t kVsMaxStringRecord = 16U << 20;

template <typename Stream>
concept VsByteStream = requires(Stream& stream, std::span<std::byte> in, std::span<const std::byte> out,
                                std::size_t& done) {
    { stream.Read(in, done) } -> std::convertible_to<bool>;
    { stream.Write(out, done) } -> std::convertible_to<bool>;
};

namespace detail {

// Fills the whole buffer, going on after short reads; false when the data ends or the stream fails first.
template <VsByteStream Stream>
bool ReadExactly(Stream& stream, std::span<std::byte> buffer) {
    while (!buffer.empty()) {
        std::size_t done = 0;
        if (!stream.Read(buffer, done) || done == 0 || done > buffer.size()) return false;
        buffer = buffer.subspan(done);
    }
    return true;
}

template <VsByteStream Stream>
bool WriteFully(Stream& stream, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        std::size_t done = 0;
        if (!stream.Write(bytes, done) || done == 0 || done > bytes.size()) return false;
        bytes = bytes.subspan(done);
    }
    return true;
}

}  // namespace detail

// Writes one record; false when the text is too long for one or the stream does not take every byte.
template <VsByteStream Stream>
bool VsWriteString(Stream& stream, std::string_view text) {
    if (text.size() > kVsMaxStringRecord) return false;
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::array<std::byte, 4> header{std::byte(length & 0xFF), std::byte((length >> 8) & 0xFF),
                                          std::byte((length >> 16) & 0xFF), std::byte((length >> 24) & 0xFF)};
    if (!detail::WriteFully(stream, std::span<const std::byte>(header))) return false;
    return detail::WriteFully(stream, std::as_bytes(std::span<const char>(text.data(), text.size())));
}

// Reads one record into the string. A record that ends early, or claims more than kVsMaxStringRecord
// bytes, gives false and leaves the string empty. As the record holds text, the string ends at the first
// zero byte.
template <VsByteStream Stream>
bool VsReadString(Stream& stream, CVsString& text) {
    text.Release();
    std::array<std::byte, 4> header{};
    if (!detail::ReadExactly(stream, std::span<std::byte>(header))) return false;
    const std::uint32_t length =
        std::to_integer<std::uint32_t>(header[0]) | (std::to_integer<std::uint32_t>(header[1]) << 8) |
        (std::to_integer<std::uint32_t>(header[2]) << 16) | (std::to_integer<std::uint32_t>(header[3]) << 24);
    if (length > kVsMaxStringRecord) return false;
    std::string bytes(length, '\0');
    if (!detail::ReadExactly(stream, std::as_writable_bytes(std::span<char>(bytes.data(), bytes.size())))) {
        return false;
    }
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    text = CVsString(std::move(bytes));
    return true;
}

}  // namespace ringwell
