// The fixed words of the phone's SIP dialect: method ids and names, and the reason phrase of each status
// code.
#pragma once

#include <cstdint>
#include <string_view>

namespace ringwell {

// The numeric method ids; the values are those stored and compared throughout the SIP code.
enum class SipMethod : std::int32_t {
    Unknown = 0,
    Register = 1,
    Invite = 2,
    Ack = 3,
    Options = 4,
    Cancel = 5,
    Bye = 6,
    Refer = 7,
    Subscribe = 8,
    Notify = 9,
    Ping = 10,
    Presence = 11,
    InCall = 12,
};

// The upper-case name of a method id; empty for an id outside the table.
std::string_view SipMethodName(SipMethod method);
std::string_view SipMethodName(std::int32_t id);

// The id of a method name, compared without regard to case; Unknown when the name is not in the table.
SipMethod SipMethodFromName(std::string_view name);

// The phrase the phone writes for a status code; empty for a code without one.
std::string_view SipReasonPhrase(int statusCode);

// The code itself when it has a phrase, else the catch-all code of its class (199 ... 699), else 0.
int SipKnownStatusCode(int statusCode);

}  // namespace ringwell
