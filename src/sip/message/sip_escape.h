// Percent-escaping of SIP URI components, each with the alphabet of bytes it may carry as they are; the web
// services use the parameter alphabet for form fields too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

// The parts of a SIP URI by number; the numbers also choose the escaping alphabet.
enum SipUriComponent : std::int32_t {
    SIPURI_USER = 0,
    SIPURI_PASSWORD = 1,
    SIPURI_HOST = 2,
    SIPURI_PORT = 3,
    SIPURI_TRANSPORT = 4,
    SIPURI_USER_PARAM = 5,
    SIPURI_METHOD = 6,
    SIPURI_TTL = 7,
    SIPURI_TAG = 8,
    SIPURI_MADDR = 9,
    SIPURI_PARAMETERS = 10,
    SIPURI_HEADERS = 11,
};

// Every byte the component's alphabet does not allow becomes "%" and two lower-case hex digits.
CVsString SipEscape(std::string_view text, std::int32_t component);
void AppendSipEscaped(std::string& out, std::string_view text, std::int32_t component);

// Every escaped triple becomes its byte; a "%" without two hex digits after it stays as it is.
CVsString SipUnescape(std::string_view text);

}  // namespace ringwell
