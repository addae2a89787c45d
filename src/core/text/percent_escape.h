// Percent-escaping over an alphabet: the bytes the alphabet allows stay as they are, every other byte
// becomes "%" and two lower-case hex digits. SIP URIs and the expanded values of setting macros use it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/text/ascii.h"

namespace ringwell {

// Entry b is true when byte b may be written as it is.
using EscapeAlphabet = std::array<bool, 256>;

// Letters and digits (or only digits) and the extra bytes listed.
constexpr EscapeAlphabet MakeEscapeAlphabet(std::string_view extra, bool lettersAndDigits = true) {
    EscapeAlphabet table{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        table[static_cast<std::size_t>(b)] = lettersAndDigits ? IsAlnumAscii(c) : IsDigitAscii(c);
    }
    for (const char c : extra) table[static_cast<unsigned char>(c)] = true;
    return table;
}

// Letters, digits and the marks - _ . ! ~ * ' ( ): what a URL component or a form field carries as it is.
// A quote or a backslash would open a quoted string for whoever reads the text around it, so they are
// escaped like any other reserved byte.
inline constexpr EscapeAlphabet kUnreservedAlphabet = MakeEscapeAlphabet("-_.!~*'()");

inline void AppendPercentEscaped(std::string& out, std::string_view text, const EscapeAlphabet& alphabet) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (alphabet[b]) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
}

[[nodiscard]] inline std::string PercentEscape(std::string_view text, const EscapeAlphabet& alphabet) {
    std::string out;
    out.reserve(text.size());
    AppendPercentEscaped(out, text, alphabet);
    return out;
}

}  // namespace ringwell
