// Writing a CSipMessage as one datagram. The header order is the serializer's own, whatever order the
// fields were set in; what a response echoes (Via, From, To, Call-ID, Record-Route) goes out as it came.
#include <string>

#include "core/text/ascii.h"
#include "sip/message/sip_chars.h"
#include "sip/message/sip_message.h"
#include "sip/message/sip_quoting.h"

namespace ringwell {

namespace {

constexpr std::string_view kProductText = "Tessel release 1103v";

class HeaderWriter {
  public:
    HeaderWriter(std::string& out, bool compact) : out_(out), compact_(compact) {}

    // Starts a header line with its full or, when the message asks for them, its compact name.
    std::string& Begin(std::string_view full, std::string_view compact = {}) {
        out_ += compact_ && !compact.empty() ? compact : full;
        out_ += ": ";
        return out_;
    }
    void End() { out_ += "\r\n"; }

  private:
    std::string& out_;
    bool compact_;
};

void AppendNumber(std::string& out, std::uint64_t value) { out += std::to_string(value); }

// A Via entry as the hop wrote it: its transport, its host (IPv6 in brackets included) and its parameters
// unchanged, so that the hop that sent the request recognises the response.
void AppendVia(std::string& out, const CSipUri& via) {
    out += "SIP/2.0/";
    const CVsString transport = via.GetParameter("transport");
    if (transport.IsEmpty()) {
        out += "UDP";
    } else {
        for (const char c : transport.view()) {
            if (IsSipTokenChar(c)) out += ToUpperAscii(c);
        }
    }
    out += ' ';
    for (const char c : via.Host().view()) {
        if (IsAlnumAscii(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']') out += c;
    }
    if (!via.Port().IsEmpty() && (via.Port() != CSipUri::kDefaultPort || via.HasExplicitPort())) {
        out += ':';
        AppendLineSafe(out, via.Port().view());
    }
    for (const auto& [name, value] : via.Parameters()) {
        if (EqualsNoCase(name.view(), "transport")) continue;
        if (EqualsNoCase(name.view(), "ttl") && value == "1") continue;
        out += ';';
        AppendLineSafe(out, name.view());
        if (!value.IsEmpty()) {
            out += '=';
            AppendLineSafe(out, value.view());
        }
    }
}

void AppendReplaces(std::string& out, const CSipUri& replaces) {
    if (!replaces.User().IsEmpty()) {
        AppendLineSafe(out, replaces.User().view());
        out += '@';
    }
    AppendLineSafe(out, replaces.Host().view());
    for (const auto& [name, value] : replaces.Parameters()) {
        if (EqualsNoCase(name.view(), "ttl") && value == "1") continue;
        out += ';';
        AppendLineSafe(out, name.view());
        if (!value.IsEmpty()) {
            out += '=';
            AppendLineSafe(out, value.view());
        }
    }
}

void AppendBindings(std::string& out, const BindingList& list, std::string_view separator) {
    bool first = true;
    for (const auto& binding : list) {
        if (!first) out += separator;
        first = false;
        binding.AppendTo(out);
    }
}

void AppendMethod(std::string& out, SipMethod method, const CVsString& name) {
    if (method == SipMethod::Unknown) {
        for (const char c : name.view()) {
            if (IsSipTokenChar(c)) out += c;
        }
    } else {
        out += SipMethodName(method);
    }
}

// Seconds, or the text they came as when the number is 0.
void AppendNumberOrText(std::string& out, std::uint32_t number, const CVsString& text, bool asParameter) {
    if (number != 0 || text.IsEmpty()) {
        AppendNumber(out, number);
    } else if (asParameter) {
        AppendTokenOrQuoted(out, text.view());
    } else {
        AppendQuotedIfNeeded(out, text.view());
    }
}

}  // namespace

std::string CSipMessage::SerializeMessage() const {
    std::string out;
    out.reserve(512 + static_cast<std::size_t>(body.GetLength()));
    HeaderWriter header(out, useCompactHeaders);

    if (isRequest) {
        AppendMethod(out, method, methodName);
        out += ' ';
        requestUri.AppendTo(out);
        out += " SIP/2.0\r\n";
    } else {
        // The phrase is always the phone's own for the code's class, never the one stored.
        out += "SIP/2.0 ";
        out += std::to_string(statusCode);
        out += ' ';
        out += SipReasonPhrase(SipKnownStatusCode(statusCode));
        out += "\r\n";
    }

    for (const auto& via : vias) {
        AppendVia(header.Begin("Via", "v"), via);
        header.End();
    }
    if (from) {
        from->AppendTo(header.Begin("From", "f"));
        header.End();
    }
    if (to) {
        to->AppendTo(header.Begin("To", "t"));
        header.End();
    }
    if (!contacts.empty()) {
        AppendBindings(header.Begin("Contact", "m"), contacts, ",\r\n    ");
        header.End();
    }
    if (!recordRoutes.empty()) {
        AppendBindings(header.Begin("Record-Route"), recordRoutes, ",");
        header.End();
    }
    if (!routes.empty()) {
        AppendBindings(header.Begin("Route"), routes, ",");
        header.End();
    }
    if (!callId.IsEmpty()) {
        // A Call-ID is matched byte for byte: it goes out as it came, never quoted.
        AppendLineSafe(header.Begin("Call-ID", "i"), callId.view());
        header.End();
    }
    if (!allow.IsEmpty()) {
        AppendQuotedIfNeeded(header.Begin("Allow"), allow.view());
        header.End();
    }
    if (!replaces.IsEmpty()) {
        AppendReplaces(header.Begin("Replaces"), replaces);
        header.End();
    }
    if (cseq != -1) {
        std::string& line = header.Begin("CSeq");
        AppendNumber(line, static_cast<std::uint32_t>(cseq));
        line += ' ';
        AppendMethod(line, cseqMethod, cseqMethodName);
        header.End();
    }
    if (referTo) {
        referTo->AppendTo(header.Begin("Refer-To", "r"));
        header.End();
    }
    if (referredBy) {
        referredBy->AppendTo(header.Begin("Referred-By"));
        header.End();
    }
    if (hasExpires) {
        AppendNumberOrText(header.Begin("Expires"), expires, expiresText, false);
        header.End();
    }
    if (hasWwwAuthenticate) {
        AppendDigestChallenge(header.Begin("WWW-Authenticate"), wwwAuthenticate);
        header.End();
    }
    if (hasProxyAuthenticate) {
        AppendDigestChallenge(header.Begin("Proxy-Authenticate"), proxyAuthenticate);
        header.End();
    }
    if (hasAuthorization) {
        AppendDigestCredentials(header.Begin("Authorization"), authorization);
        header.End();
    }
    if (hasProxyAuthorization) {
        AppendDigestCredentials(header.Begin("Proxy-Authorization"), proxyAuthorization);
        header.End();
    }
    if (isRequest && hasMaxForwards) {
        AppendNumber(header.Begin("Max-Forwards"), maxForwards);
        header.End();
    }
    if (isRequest && !organization.IsEmpty()) {
        AppendQuotedIfNeeded(header.Begin("Organization"), organization.view());
        header.End();
    }
    if (!isRequest && hasRetryAfter) {
        std::string& line = header.Begin("Retry-After");
        if (retryAfter != 0) {
            AppendNumber(line, retryAfter);
        } else {
            AppendQuotedIfNeeded(line, retryAfterText.view());
        }
        header.End();
    }
    if (isRequest && !subject.IsEmpty()) {
        AppendQuotedIfNeeded(header.Begin("Subject"), subject.view());
        header.End();
    }
    if (!also.IsEmpty()) {
        AppendQuotedIfNeeded(header.Begin("Also"), also.view());
        header.End();
    }
    if (!event.IsEmpty()) {
        AppendQuotedIfNeeded(header.Begin("Event"), event.view());
        header.End();
    }
    if (hasSubscriptionState) {
        std::string& line = header.Begin("Subscription-State");
        AppendLineSafe(line, subscriptionState.view());
        if (subscriptionExpires != 0 || !subscriptionExpiresText.IsEmpty()) {
            line += "; expires=";
            AppendNumberOrText(line, subscriptionExpires, subscriptionExpiresText, true);
        }
        if (!subscriptionReason.IsEmpty()) {
            line += "; reason=";
            AppendTokenOrQuoted(line, subscriptionReason.view());
        }
        if (subscriptionRetryAfter != 0 || !subscriptionRetryAfterText.IsEmpty()) {
            line += "; retry-after=";
            AppendNumberOrText(line, subscriptionRetryAfter, subscriptionRetryAfterText, true);
        }
        header.End();
    }
    if (bodyIsSdp) {
        header.Begin("Content-Type", "c") += "application/sdp";
        header.End();
    }
    if (bodyIsSipfrag) {
        header.Begin("Content-Type", "c") += "message/sipfrag";
        header.End();
    }
    if (!(isRequest && method == SipMethod::Ack)) {
        header.Begin(isRequest ? "User-Agent" : "Server") += kProductText;
        header.End();
    }
    AppendNumber(header.Begin("Content-Length", "l"), static_cast<std::uint64_t>(body.GetLength()));
    header.End();
    out += "\r\n";
    out += body.view();
    return out;
}

}  // namespace ringwell
