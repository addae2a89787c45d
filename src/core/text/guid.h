// A 16-byte globally unique identifier: the names of interfaces and published proxies, in its stored
// form and its braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ringwell {

// The bytes are kept as they are stored: the first 32-bit field and the two 16-bit fields in
// little-endian order, then the last eight bytes in order.
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    // Builds an identifier from its fields, as they are written in the text form.
    static constexpr Guid FromFields(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                                     const std::array<std::uint8_t, 8>& data4) {
        Guid g;
        for (int i = 0; i < 4; ++i)
            g.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data1 >> (8 * i));
        for (int i = 0; i < 2; ++i) {
            g.bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(data2 >> (8 * i));
            g.bytes[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(data3 >> (8 * i));
        }
        for (std::size_t i = 0; i < 8; ++i) g.bytes[8 + i] = data4[i];
        return g;
    }

    [[nodiscard]] constexpr std::uint32_t Data1() const {
        return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
               (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    }
    [[nodiscard]] constexpr std::uint16_t Data2() const {
        return static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    }
    [[nodiscard]] constexpr std::uint16_t Data3() const {
        return static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
    }

    [[nodiscard]] constexpr bool IsNull() const {
        for (auto b : bytes)
            if (b != 0) return false;
        return true;
    }

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

// The braced upper-case text, 38 characters: "{6870DA88-619D-44C3-A987-F8A6980C7ED8}".
[[nodiscard]] std::string GuidToString(const Guid& guid);

// Reads the braced text form. A text that is not 38 characters long or does not begin with '{' gives the
// all-zero identifier; at the first malformed pair or missing '-' reading stops and the bytes not yet read
// stay zero. Digits of either case are accepted; the closing brace is not examined.
[[nodiscard]] Guid ParseGuid(std::string_view text);

// True when the text spells exactly the identifier: sixteen bytes of hexadecimal digits of either case,
// with '{', '}' and '-' skipped wherever they stand. Any other character, a seventeenth byte or a half byte
// left over gives false.
[[nodiscard]] bool GuidMatchesString(const Guid& guid, std::string_view text);

}  // namespace ringwell

template <>
struct std::hash<ringwell::Guid> {
    std::size_t operator()(const ringwell::Guid& g) const noexcept {
        std::size_t h = 1469598103934665603ULL;
        for (auto b : g.bytes) h = (h ^ b) * 1099511628211ULL;
        return h;
    }
};
