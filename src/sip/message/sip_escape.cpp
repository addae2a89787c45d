#include "sip/message/sip_escape.h"

#include "core/text/percent_escape.h"
#include "sip/message/sip_chars.h"

namespace ringwell {

namespace {

constexpr EscapeAlphabet kUser = MakeEscapeAlphabet("-_.!~*'()&=+$,;?/");
constexpr EscapeAlphabet kPassword = MakeEscapeAlphabet("-_.!~*'()&=+$,");
constexpr EscapeAlphabet kHost = MakeEscapeAlphabet("-._");
constexpr EscapeAlphabet kPort = MakeEscapeAlphabet("", false);
// Parameters carry what a form field carries; the web services escape their fields with this alphabet.
constexpr const EscapeAlphabet& kParameters = kUnreservedAlphabet;
// A header value keeps the unreserved characters and the few a header may hold as they are, so that a
// Replaces reads as its Call-ID and tags; "@" is escaped, so that the first "@" of a URI always ends its
// user part.
constexpr EscapeAlphabet kHeaders = MakeEscapeAlphabet("-_.!~*'()[]/?:+$,");

const EscapeAlphabet& AlphabetOf(std::int32_t component) {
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
    AppendPercentEscaped(out, text, AlphabetOf(component));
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
