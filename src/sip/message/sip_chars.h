// The character classes that SIP text is scanned with, over ASCII only: bytes from 0x80 up are never
// letters, digits or token characters, whatever the locale says.
#pragma once

#include <string_view>

#include "core/text/ascii.h"

namespace ringwell {

constexpr bool IsSipDigit(char c) { return IsDigitAscii(c); }
constexpr bool IsSipAlphanumeric(char c) { return IsAlnumAscii(c); }

// The token characters of SIP: letters, digits and - . ! % * _ + ` ' ~.
constexpr bool IsSipTokenChar(char c) {
    if (IsAlnumAscii(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '!':
        case '%':
        case '*':
        case '_':
        case '+':
        case '`':
        case '\'':
        case '~':
            return true;
        default:
            return false;
    }
}

constexpr bool IsSipMark(char c) {
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
            return true;
        default:
            return false;
    }
}

constexpr bool IsSipUnreserved(char c) { return IsAlnumAscii(c) || IsSipMark(c); }

// Characters a user part may hold besides unreserved ones and escapes.
constexpr bool IsSipUserExtra(char c) {
    switch (c) {
        case '&':
        case '=':
        case '+':
        case '$':
        case ',':
        case ';':
        case '?':
        case '/':
        case '#':
            return true;
        default:
            return false;
    }
}

constexpr bool IsSipPasswordExtra(char c) {
    switch (c) {
        case '&':
        case '=':
        case '+':
        case '$':
        case ',':
            return true;
        default:
            return false;
    }
}

constexpr bool IsSipParamValueExtra(char c) {
    switch (c) {
        case '[':
        case ']':
        case '/':
        case ':':
        case '&':
        case '+':
        case '$':
            return true;
        default:
            return false;
    }
}

constexpr bool IsSipHeaderExtra(char c) {
    switch (c) {
        case '$':
        case '&':
        case '+':
        case ',':
        case '/':
        case ':':
        case ';':
        case '=':
        case '?':
        case '@':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

// Characters allowed inside a quoted string, besides quoted pairs.
constexpr bool IsQdtextChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || b == '\n' || b == '\r' || b == ' ' || b == '!' || (b >= 0x23 && b <= 0x5B) ||
           (b >= 0x5D && b <= 0x7E) || b >= 0x7F;
}

// A backslash followed by a byte from 0x01 to 0x7F.
constexpr bool IsQuotedPair(std::string_view at) {
    if (at.size() < 2 || at[0] != '\\') return false;
    const auto b = static_cast<unsigned char>(at[1]);
    return b >= 0x01 && b <= 0x7F;
}

// "%" and two hexadecimal digits.
constexpr bool IsEscapedTriple(std::string_view at) {
    return at.size() >= 3 && at[0] == '%' && IsHexDigitAscii(at[1]) && IsHexDigitAscii(at[2]);
}

constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool IsSipBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// CR, LF and NUL end a header line or a C text: nothing we write may carry them.
constexpr bool IsLineBreaking(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace ringwell
