#include "sip/message/sip_escape.h"

#include <array>

#include "sip/message/sip_chars.h"

namespace ringwell {

namespace {

using Alphabet = std::array<bool, 256>;

constexpr Alphabet MakeAlphabet(std::string_view extra, bool lettersAndDigits = true) {
    Alphabet table{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        table[static_cast<std::size_t>(c)] = lettersAndDigits ? IsAlnumAscii(ch) : IsDigitAscii(ch);
    }
    for (const char c : extra) table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr Alphabet kUser = MakeAlphabet("-_.!~*'()&=+$,;?/");
constexpr Alphabet kPassword = MakeAlphabet("-_.!~*'()&=+$,");
constexpr Alphabet kHost = MakeAlphabet("-._");
constexpr Alphabet kPort = MakeAlphabet("", false);
// A quote or a backslash written raw inside a URI could not be read back, and would open a quoted string
// for whoever reads the header around it; they are escaped like any other reserved byte.
constexpr Alphabet kParameters = MakeAlphabet("-_.!~*'()");
// "@" is escaped in URI headers, so that the first "@" of a URI always ends its user part.
constexpr Alphabet kHeaders = MakeAlphabet("/?:+$,");

const Alphabet& AlphabetOf(std::int32_t component) {
    switch (component) {
        case SIPURI_PASSWORD:
            return kPassword;
        case SIPURI_HOST:
            return kHost;
        case SIPURI_PORT:
            return kPort;
        case SIPURI_HEADERS:
            return kHeaders;
        default:
            if (component >= SIPURI_TRANSPORT && component <= SIPURI_PARAMETERS) return kParameters;
            return kUser;
    }
}

}  // namespace

void AppendSipEscaped(std::string& out, std::string_view text, std::int32_t component) {
    static constexpr char kHex[] = "0123456789abcdef";
    const Alphabet& allowed = AlphabetOf(component);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (allowed[b]) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
}

CVsString SipEscape(std::string_view text, std::int32_t component) {
    std::string out;
    out.reserve(text.size());
    AppendSipEscaped(out, text, component);
    return CVsString(std::move(out));
}

CVsString SipUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsEscapedTriple(text.substr(i))) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return CVsString(std::move(out));
}

}  // namespace ringwell
