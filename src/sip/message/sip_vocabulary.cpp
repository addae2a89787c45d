#include "sip/message/sip_vocabulary.h"

#include <array>

#include "core/text/ascii.h"

namespace ringwell {

namespace {

constexpr std::array<std::string_view, 13> kMethodNames = {
    "UNKNOWN", "REGISTER",  "INVITE", "ACK",  "OPTIONS",  "CANCEL", "BYE",
    "REFER",   "SUBSCRIBE", "NOTIFY", "PING", "PRESENCE", "INCALL",
};

struct Phrase {
    int code;
    std::string_view text;
};

// The phrases are the phone's own, misspellings included; peers have long seen them so.
constexpr Phrase kPhrases[] = {
    {100, "Trying"},
    {180, "Ringing"},
    {181, "Call forwarding"},
    {182, "Call queued"},
    {183, "Session Progess"},
    {199, "Thank you"},
    {200, "Ok"},
    {202, "Accepted"},
    {299, "Ok"},
    {300, "Redirecting"},
    {301, "Redirecting"},
    {302, "Redirecting"},
    {303, "Redirecting"},
    {305, "Redirecting"},
    {380, "Redirecting"},
    {399, "Redirecting"},
    {400, "Bad request"},
    {401, "Unauthorized"},
    {402, "Payment required"},
    {403, "Forbidden"},
    {404, "Not found"},
    {405, "Method Not Allowed"},
    {406, "Not acceptable"},
    {407, "Authorization required"},
    {408, "Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length required"},
    {414, "Entity too large"},
    {415, "Unsupported media"},
    {420, "Bad extension"},
    {480, "Temporarily not available"},
    {481, "Call leg/transaction does not exist"},
    {482, "Loop detected"},
    {483, "Too many hops"},
    {484, "Address incomplete"},
    {485, "Ambiguous"},
    {486, "Busy"},
    {487, "Request Terminated"},
    {488, "Not Acceptable Here"},
    {489, "Bad Event"},
    {499, "Unknown error"},
    {500, "Internal server failure"},
    {501, "Not implemented"},
    {502, "Bad gateway"},
    {503, "Service unavailable"},
    {504, "Gateway timeout"},
    {505, "Incompatible SIP versions"},
    {599, "Unknown server failure"},
    {600, "Service busy"},
    {603, "Service declined"},
    {604, "Service does not exist anywhere"},
    {606, "Service not acceptable"},
    {699, "Unknown service failure"},
};

}  // namespace

std::string_view SipMethodName(std::int32_t id) {
    if (id < 0 || id >= static_cast<std::int32_t>(kMethodNames.size())) return {};
    return kMethodNames[static_cast<std::size_t>(id)];
}

std::string_view SipMethodName(SipMethod method) { return SipMethodName(static_cast<std::int32_t>(method)); }

SipMethod SipMethodFromName(std::string_view name) {
    for (std::size_t id = 1; id < kMethodNames.size(); ++id) {
        if (EqualsNoCase(name, kMethodNames[id])) return static_cast<SipMethod>(id);
    }
    return SipMethod::Unknown;
}

std::string_view SipReasonPhrase(int statusCode) {
    for (const auto& phrase : kPhrases) {
        if (phrase.code == statusCode) return phrase.text;
    }
    return {};
}

int SipKnownStatusCode(int statusCode) {
    if (!SipReasonPhrase(statusCode).empty()) return statusCode;
    if (statusCode < 100 || statusCode > 699) return 0;
    return statusCode / 100 * 100 + 99;
}

}  // namespace ringwell
