#include "core/text/guid.h"

#include <cstdio>

#include "core/text/ascii.h"

namespace ringwell {

namespace {

int HexValue(char c) {
    if (IsDigitAscii(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One byte from two hexadecimal digits at text[at], or -1.
int ReadPair(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return -1;
    const int hi = HexValue(text[at]);
    const int lo = HexValue(text[at + 1]);
    if (hi < 0 || lo < 0) return -1;
    return hi * 16 + lo;
}

}  // namespace

std::string GuidToString(const Guid& guid) {
    char text[39];
    const auto& b = guid.bytes;
    std::snprintf(text, sizeof text, "{%08X-%04hX-%04hX-%02hX%02hX-%02hX%02hX%02hX%02hX%02hX%02hX}",
                  guid.Data1(), guid.Data2(), guid.Data3(), static_cast<unsigned short>(b[8]),
                  static_cast<unsigned short>(b[9]), static_cast<unsigned short>(b[10]),
                  static_cast<unsigned short>(b[11]), static_cast<unsigned short>(b[12]),
                  static_cast<unsigned short>(b[13]), static_cast<unsigned short>(b[14]),
                  static_cast<unsigned short>(b[15]));
    return std::string(text, 38);
}

Guid ParseGuid(std::string_view text) {
    Guid guid;
    if (text.size() != 38 || text[0] != '{') return guid;
    // Byte order of the text's pairs within the stored form: the three leading fields are big-endian in
    // the text and little-endian in memory.
    static constexpr std::size_t kTarget[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // The pairs after which a '-' follows.
    static constexpr bool kDashAfter[16] = {false, false, false, true,  false, true,  false, true,
                                            false, true,  false, false, false, false, false, false};
    std::size_t at = 1;
    for (std::size_t pair = 0; pair < 16; ++pair) {
        const int value = ReadPair(text, at);
        if (value < 0) return guid;
        guid.bytes[kTarget[pair]] = static_cast<std::uint8_t>(value);
        at += 2;
        if (kDashAfter[pair]) {
            if (text[at] != '-') return guid;
            ++at;
        }
    }
    return guid;
}

bool GuidMatchesString(const Guid& guid, std::string_view text) {
    // The text spells the first three fields most significant byte first; they are stored the other way.
    static constexpr std::size_t kTarget[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::size_t matched = 0;
    int high = -1;  // the first half of a byte, while its second is still to come
    for (const char c : text) {
        if (c == '{' || c == '}' || c == '-') continue;
        const int half = HexValue(c);
        if (half < 0) return false;
        if (high < 0) {
            high = half;
            continue;
        }
        if (matched == 16 || guid.bytes[kTarget[matched]] != ((high << 4) | half)) return false;
        ++matched;
        high = -1;
    }
    return matched == 16 && high < 0;
}

}  // namespace ringwell
