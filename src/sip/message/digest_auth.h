// The Digest challenge and credentials of a SIP message, carried between header text and fields; the digest
// itself is computed by whoever answers the challenge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"

namespace ringwell {

struct SipDigestChallenge {
    CVsString realm;
    CVsString domain;
    CVsString nonce;
    CVsString opaque;
    bool hasStale = false;
    bool stale = false;
    CVsString algorithm;
    CVsString qop;
    friend bool operator==(const SipDigestChallenge&, const SipDigestChallenge&) = default;
};

struct SipCredentials {
    CVsString username;
    CVsString realm;
    CVsString nonce;
    CVsString uri;
    CVsString response;
    CVsString algorithm;
    CVsString opaque;
    CVsString qop;
    CVsString cnonce;
    CVsString nc;
    friend bool operator==(const SipCredentials&, const SipCredentials&) = default;
};

// One challenge of a header value, with the scheme it names.
struct SipAuthChallenge {
    CVsString scheme;
    SipDigestChallenge digest;
    int parameterCount = 0;
};

// Every challenge of one header value; a value may list several, each starting with its scheme.
std::vector<SipAuthChallenge> ParseAuthChallenges(std::string_view value);

// A Digest challenge with a nonce, an algorithm the phone computes (MD5, or none named) and, when qop is
// given, "auth" among its choices.
bool CanAnswer(const SipAuthChallenge& challenge);

// The first answerable Digest challenge of a header value.
std::optional<SipDigestChallenge> FirstAnswerableChallenge(std::string_view value);

// The credentials of an Authorization or Proxy-Authorization value; nothing when it is no Digest value.
std::optional<SipCredentials> ParseDigestCredentials(std::string_view value);

// Writes one parameter: nothing for an empty value; " " before the first and "," before every later one.
void AppendDigestParam(std::string& out, std::string_view name, std::string_view value, bool& first,
                       bool forceQuotes);

// The header values after the scheme, "Digest" included.
void AppendDigestChallenge(std::string& out, const SipDigestChallenge& challenge);
void AppendDigestCredentials(std::string& out, const SipCredentials& credentials);

}  // namespace ringwell
