#include "sip/message/digest_auth.h"

#include "core/text/ascii.h"
#include "sip/message/sip_chars.h"
#include "sip/message/sip_quoting.h"
#include "sip/message/sip_text_reader.h"

namespace ringwell {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct AuthParam {
    std::string_view name;
    std::string value;
};

// Reads "name = value" at the reader; nothing, with the reader left alone, when no "=" follows the name.
std::optional<AuthParam> ReadAuthParam(SipTextReader& in, bool& broken) {
    const std::size_t start = in.Position();
    const std::string_view name = in.TakeWhile(IsSipTokenChar);
    in.SkipBlanks();
    if (name.empty() || !in.SkipIf('=')) {
        in.Seek(start);
        return std::nullopt;
    }
    in.SkipBlanks();
    AuthParam param{name, {}};
    if (in.Peek() == '"') {
        auto quoted = ReadQuotedString(in);
        if (!quoted) {
            broken = true;
            return std::nullopt;
        }
        param.value = std::move(*quoted);
    } else {
        param.value = std::string(in.TakeWhile([](char c) { return !IsBlank(c) && c != ','; }));
    }
    return param;
}

void Store(SipDigestChallenge& challenge, const AuthParam& param) {
    const auto is = [&](std::string_view name) { return EqualsNoCase(param.name, name); };
    CVsString value(param.value);
    if (is("realm"))
        challenge.realm = value;
    else if (is("domain"))
        challenge.domain = value;
    else if (is("nonce"))
        challenge.nonce = value;
    else if (is("opaque"))
        challenge.opaque = value;
    else if (is("algorithm"))
        challenge.algorithm = value;
    else if (is("qop"))
        challenge.qop = value;
    else if (is("stale")) {
        challenge.hasStale = true;
        challenge.stale = EqualsNoCase(param.value, "true");
    }
}

void Store(SipCredentials& credentials, const AuthParam& param) {
    const auto is = [&](std::string_view name) { return EqualsNoCase(param.name, name); };
    CVsString value(param.value);
    if (is("username"))
        credentials.username = value;
    else if (is("realm"))
        credentials.realm = value;
    else if (is("nonce"))
        credentials.nonce = value;
    else if (is("uri"))
        credentials.uri = value;
    else if (is("response"))
        credentials.response = value;
    else if (is("algorithm"))
        credentials.algorithm = value;
    else if (is("opaque"))
        credentials.opaque = value;
    else if (is("qop"))
        credentials.qop = value;
    else if (is("cnonce"))
        credentials.cnonce = value;
    else if (is("nc"))
        credentials.nc = value;
}

bool ListHas(std::string_view list, std::string_view wanted) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
        while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
        if (EqualsNoCase(item, wanted)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::vector<SipAuthChallenge> ParseAuthChallenges(std::string_view value) {
    std::vector<SipAuthChallenge> challenges;
    SipTextReader in(value);
    bool broken = false;
    while (!broken) {
        in.SkipWhile([](char c) { return IsBlank(c) || c == ','; });
        const std::string_view scheme = in.TakeWhile(IsSipTokenChar);
        if (scheme.empty()) break;
        SipAuthChallenge challenge;
        challenge.scheme = CVsString(scheme);
        for (;;) {
            in.SkipWhile([](char c) { return IsBlank(c) || c == ','; });
            if (in.AtEnd()) break;
            auto param = ReadAuthParam(in, broken);
            if (!param) break;  // a token without "=" names the next challenge's scheme
            Store(challenge.digest, *param);
            ++challenge.parameterCount;
        }
        // A challenge cut short by a broken quoted string is not whole, and cannot be answered.
        if (!broken) challenges.push_back(std::move(challenge));
    }
    return challenges;
}

bool CanAnswer(const SipAuthChallenge& challenge) {
    const SipDigestChallenge& digest = challenge.digest;
    if (!EqualsNoCase(challenge.scheme.view(), "Digest") || digest.nonce.IsEmpty()) return false;
    if (!digest.algorithm.IsEmpty() && !EqualsNoCase(digest.algorithm.view(), "MD5")) return false;
    return digest.qop.IsEmpty() || ListHas(digest.qop.view(), "auth");
}

std::optional<SipDigestChallenge> FirstAnswerableChallenge(std::string_view value) {
    for (const auto& challenge : ParseAuthChallenges(value)) {
        if (CanAnswer(challenge)) return challenge.digest;
    }
    return std::nullopt;
}

std::optional<SipCredentials> ParseDigestCredentials(std::string_view value) {
    SipTextReader in(value);
    in.SkipBlanks();
    if (!EqualsNoCase(in.TakeWhile(IsSipTokenChar), "Digest")) return std::nullopt;
    SipCredentials credentials;
    bool broken = false;
    int count = 0;
    for (;;) {
        in.SkipWhile([](char c) { return IsBlank(c) || c == ','; });
        if (in.AtEnd()) break;
        auto param = ReadAuthParam(in, broken);
        if (!param) break;
        Store(credentials, *param);
        ++count;
    }
    if (count == 0 || credentials == SipCredentials{}) return std::nullopt;
    return credentials;
}

void AppendDigestParam(std::string& out, std::string_view name, std::string_view value, bool& first,
                       bool forceQuotes) {
    if (value.empty()) return;
    out += first ? ' ' : ',';
    first = false;
    out += name;
    out += '=';
    if (forceQuotes) {
        AppendQuotedIfNeeded(out, value, true);
    } else {
        AppendTokenOrQuoted(out, value);
    }
}

void AppendDigestChallenge(std::string& out, const SipDigestChallenge& c) {
    out += "Digest";
    bool first = true;
    AppendDigestParam(out, "realm", c.realm.view(), first, true);
    AppendDigestParam(out, "domain", c.domain.view(), first, true);
    AppendDigestParam(out, "nonce", c.nonce.view(), first, true);
    AppendDigestParam(out, "opaque", c.opaque.view(), first, true);
    AppendDigestParam(out, "qop", c.qop.view(), first, c.qop.Find(",") >= 0);
    if (c.hasStale) AppendDigestParam(out, "stale", c.stale ? "true" : "false", first, true);
    AppendDigestParam(out, "algorithm", c.algorithm.view(), first, false);
}

void AppendDigestCredentials(std::string& out, const SipCredentials& c) {
    out += "Digest";
    bool first = true;
    AppendDigestParam(out, "username", c.username.view(), first, true);
    AppendDigestParam(out, "realm", c.realm.view(), first, true);
    AppendDigestParam(out, "nonce", c.nonce.view(), first, true);
    AppendDigestParam(out, "response", c.response.view(), first, true);
    AppendDigestParam(out, "uri", c.uri.view(), first, true);
    AppendDigestParam(out, "algorithm", c.algorithm.view(), first, false);
    AppendDigestParam(out, "opaque", c.opaque.view(), first, true);
    AppendDigestParam(out, "qop", c.qop.view(), first, c.qop.Find(",") >= 0);
    AppendDigestParam(out, "cnonce", c.cnonce.view(), first, true);
    AppendDigestParam(out, "nc", c.nc.view(), first, false);
}

}  // namespace ringwell
