// Reading a received datagram into a CSipMessage. Only a bad start line refuses the message; a header the
// phone cannot read is passed over, and every other header still counts.
#include <algorithm>

#include "sip/message/sip_chars.h"
#include "sip/message/sip_header_reader.h"
#include "sip/message/sip_message.h"
#include "sip/message/sip_quoting.h"
#include "sip/message/sip_refusal.h"

namespace ringwell {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsGenericValueChar(char c) { return IsSipTokenChar(c) || c == ':' || c == '[' || c == ']'; }

enum class Header {
    Accept,
    CallId,
    Contact,
    RecordRoute,
    Route,
    ContentLength,
    ContentType,
    CSeq,
    Expires,
    From,
    To,
    ReferTo,
    ReferredBy,
    MaxForwards,
    Organization,
    RetryAfter,
    Subject,
    Via,
    Also,
    Event,
    WwwAuthenticate,
    ProxyAuthenticate,
    Authorization,
    ProxyAuthorization,
    Allow,
    Replaces,
    SubscriptionState,
};

struct HeaderName {
    std::string_view full;
    std::string_view compact;
    Header header;
};

// Every compact name the serializer writes is read, and the other common ones with them.
constexpr HeaderName kHeaders[] = {
    {"Via", "v", Header::Via},
    {"From", "f", Header::From},
    {"To", "t", Header::To},
    {"Call-ID", "i", Header::CallId},
    {"CSeq", "", Header::CSeq},
    {"Contact", "m", Header::Contact},
    {"Content-Length", "l", Header::ContentLength},
    {"Content-Type", "c", Header::ContentType},
    {"Record-Route", "", Header::RecordRoute},
    {"Route", "", Header::Route},
    {"Max-Forwards", "", Header::MaxForwards},
    {"Expires", "", Header::Expires},
    {"Accept", "", Header::Accept},
    {"Allow", "", Header::Allow},
    {"Subject", "s", Header::Subject},
    {"Refer-To", "r", Header::ReferTo},
    {"Referred-By", "b", Header::ReferredBy},
    {"Event", "o", Header::Event},
    {"Organization", "", Header::Organization},
    {"Retry-After", "", Header::RetryAfter},
    {"Also", "", Header::Also},
    {"WWW-Authenticate", "", Header::WwwAuthenticate},
    {"Proxy-Authenticate", "", Header::ProxyAuthenticate},
    {"Authorization", "", Header::Authorization},
    {"Proxy-Authorization", "", Header::ProxyAuthorization},
    {"Replaces", "", Header::Replaces},
    {"Subscription-State", "", Header::SubscriptionState},
};

std::optional<Header> HeaderOf(std::string_view name) {
    for (const auto& known : kHeaders) {
        const std::string_view match = name.size() == 1 ? known.compact : known.full;
        if (match.size() == name.size() && EqualsNoCase(name, match)) return known.header;
    }
    return std::nullopt;
}

bool ContainsNoCase(std::string_view text, std::string_view pattern) {
    if (pattern.size() > text.size()) return false;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, pattern.size()), pattern)) return true;
    }
    return false;
}

bool RefuseLine(std::string_view why) {
    Refuse(why);
    return false;
}

// "SIP/" and a version of one digit on each side of the point.
bool ReadVersion(SipTextReader& in) {
    if (!in.StartsWith("SIP/")) return false;
    in.Skip(4);
    if (!IsDigitAscii(in.Peek()) || in.Peek(1) != '.' || !IsDigitAscii(in.Peek(2))) return false;
    in.Skip(3);
    return true;
}

bool ReadRequestLine(SipTextReader& in, CSipMessage& message) {
    message.isRequest = true;
    const std::string_view name = in.TakeWhile(IsSipTokenChar);
    if (name.empty() || !in.SkipIf(' '))
        return RefuseLine("no method and space at the start of the request line");
    message.method = SipMethodFromName(name);
    if (message.method == SipMethod::Unknown) message.methodName = CVsString(name);
    auto uri = CSipUri::Read(in);
    if (!uri) return RefuseLine("no SIP Request-URI");
    message.requestUri = std::move(*uri);
    if (!in.SkipIf(' ') || !ReadVersion(in)) return RefuseLine("no SIP version after the Request-URI");
    if (!SkipLineEnd(in)) return RefuseLine("more after the version of the request line");
    return true;
}

bool ReadStatusLine(SipTextReader& in, CSipMessage& message) {
    message.isRequest = false;
    if (!ReadVersion(in) || !in.SkipIf(' ')) return RefuseLine("no SIP version and space at the start");
    const auto code = ParseDecimalU32(in.TakeWhile(IsSipTokenChar));
    if (!code || *code < 100 || *code >= 700) return RefuseLine("a status code outside 100 to 699");
    if (!in.SkipIf(' ')) return RefuseLine("no space after the status code");
    message.statusCode = static_cast<int>(*code);
    message.reasonPhrase = CVsString(in.TakeWhile([](char c) { return !IsLineEnd(c); }));
    SkipLineEnd(in);
    return true;
}

// The leading run of digits as a number; 0 when there is none.
std::uint32_t LeadingNumber(std::string_view value) {
    std::size_t digits = 0;
    while (digits < value.size() && IsDigitAscii(value[digits])) ++digits;
    return ParseDecimalU32(value.substr(0, digits)).value_or(0);
}

// ";name=value" parameters as they were written, for Via and Replaces, whose values are echoed unchanged.
void ReadRawParameters(SipTextReader& in, CSipUri& uri) {
    for (;;) {
        const std::size_t before = in.Position();
        in.SkipBlanks();
        if (!in.SkipIf(';')) {
            in.Seek(before);
            return;
        }
        in.SkipBlanks();
        const std::string_view name = in.TakeWhile(IsSipTokenChar);
        if (name.empty()) return;
        in.SkipBlanks();
        std::string_view value;
        if (in.SkipIf('=')) {
            in.SkipBlanks();
            const std::size_t valueStart = in.Position();
            if (in.Peek() == '"') {
                if (!ReadQuotedString(in)) return;
            } else {
                in.SkipWhile(IsGenericValueChar);
            }
            value = in.Between(valueStart, in.Position());
        }
        uri.SetParameter(name, value, true);
    }
}

// One Via entry: "SIP/2.0/UDP host:port;params", with the blanks RFC 3261 allows around "/", ":" and ";".
std::optional<CSipUri> ReadViaEntry(SipTextReader& in) {
    if (!in.StartsWithNoCase("SIP")) return Refuse("a Via entry without its protocol name");
    in.Skip(3);
    in.SkipBlanks();
    if (!in.SkipIf('/')) return Refuse("a Via entry without its version");
    in.SkipBlanks();
    if (in.TakeWhile(IsSipTokenChar).empty()) return Refuse("a Via entry without its version");
    in.SkipBlanks();
    if (!in.SkipIf('/')) return Refuse("a Via entry without its transport");
    in.SkipBlanks();
    const std::string_view transport = in.TakeWhile(IsSipTokenChar);
    if (transport.empty()) return Refuse("a Via entry without its transport");
    in.SkipBlanks();

    CSipUri via;
    via.ClearComponents();
    std::string_view host;
    if (in.Peek() == '[') {
        const std::size_t close = in.Rest().find(']');
        if (close == std::string_view::npos) return Refuse("an IPv6 Via host without its ]");
        host = in.Rest().substr(0, close + 1);
        in.Skip(close + 1);
    } else {
        host = in.TakeWhile([](char c) { return IsAlnumAscii(c) || c == '.' || c == '-' || c == '_'; });
    }
    if (host.empty()) return Refuse("a Via entry without its host");
    via.SetComponent(SIPURI_HOST, host);
    const std::size_t beforePort = in.Position();
    in.SkipBlanks();
    if (in.SkipIf(':')) {
        in.SkipBlanks();
        via.SetExplicitPort();
        via.SetComponent(SIPURI_PORT, in.TakeWhile(IsDigitAscii));
    } else {
        in.Seek(beforePort);
    }
    ReadRawParameters(in, via);
    via.ApplyDefaults();
    via.SetParameter("transport", transport);
    return via;
}

void ReadVias(std::string_view value, UriList& vias) {
    SipTextReader in(value);
    for (;;) {
        in.SkipWhile([](char c) { return c == ',' || IsBlank(c); });
        if (in.AtEnd()) return;
        auto via = ReadViaEntry(in);
        if (!via) return;  // the rest of the header cannot be told apart into entries
        vias.push_back(std::move(*via));
        in.SkipWhile([](char c) { return c != ','; });
    }
}

void ReadReplaces(std::string_view value, CSipUri& replaces) {
    SipTextReader in(value);
    in.SkipBlanks();
    const std::string_view callId = in.TakeWhile([](char c) {
        const auto b = static_cast<unsigned char>(c);
        return c != ';' && b > 0x20 && b != 0x7F;
    });
    if (callId.empty()) return;
    CSipUri read;
    read.ClearComponents();
    // The Call-ID's two words become user and host; a Call-ID that is not two words stays whole in the host.
    const std::size_t at = callId.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == callId.size()) {
        read.SetComponent(SIPURI_HOST, callId);
    } else {
        read.SetComponent(SIPURI_USER, callId.substr(0, at));
        read.SetComponent(SIPURI_HOST, callId.substr(at + 1));
    }
    ReadRawParameters(in, read);
    if (read.IsEmpty()) return;
    read.ApplyDefaults();
    replaces = std::move(read);
}

void ReadSubscriptionState(std::string_view value, CSipMessage& message) {
    SipTextReader in(value);
    in.SkipBlanks();
    const std::string_view state = in.TakeWhile(IsSipTokenChar);
    if (state.empty()) return;
    message.hasSubscriptionState = true;
    message.subscriptionState = CVsString(state);
    for (;;) {
        in.SkipBlanks();
        if (in.AtEnd() || !in.SkipIf(';')) return;
        in.SkipBlanks();
        const std::string_view name = in.TakeWhile(IsSipTokenChar);
        in.SkipBlanks();
        if (!in.SkipIf('=')) continue;
        in.SkipBlanks();
        std::string text;
        if (in.Peek() == '"') {
            auto quoted = ReadQuotedString(in);
            if (!quoted) return;
            text = std::move(*quoted);
        } else {
            text = std::string(in.TakeWhile([](char c) { return !IsBlank(c) && c != ';'; }));
        }
        if (EqualsNoCase(name, "expires")) {
            message.subscriptionExpires = ParseDecimalU32(text).value_or(0);
            message.subscriptionExpiresText = CVsString(std::move(text));
        } else if (EqualsNoCase(name, "reason")) {
            message.subscriptionReason = CVsString(std::move(text));
        } else if (EqualsNoCase(name, "retry-after")) {
            message.subscriptionRetryAfter = ParseDecimalU32(text).value_or(0);
            message.subscriptionRetryAfterText = CVsString(std::move(text));
        }
    }
}

void ReadSingleBinding(std::string_view value, std::optional<CContactBinding>& field) {
    SipTextReader in(value);
    if (auto binding = CContactBinding::Read(in)) field = std::move(*binding);
}

void AppendBindings(std::string_view value, BindingList& list) {
    auto read = CContactBinding::ReadList(value);
    list.insert(list.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

}  // namespace

void CSipMessage::ReadHeader(std::string_view name, std::string_view value) {
    const auto header = HeaderOf(name);
    if (!header) return;
    switch (*header) {
        case Header::Accept:
            acceptsSdp = ContainsNoCase(value, "application/sdp");
            break;
        case Header::CallId:
            callId = CVsString(value);
            break;
        case Header::Contact:
            AppendBindings(value, contacts);
            break;
        case Header::RecordRoute:
            AppendBindings(value, recordRoutes);
            break;
        case Header::Route:
            AppendBindings(value, routes);
            break;
        case Header::ContentLength:
            if (const auto length = ParseDecimalU32(value)) {
                hasContentLength = true;
                contentLength = *length;
            }
            break;
        case Header::ContentType:
            bodyIsSdp = ContainsNoCase(value, "application/sdp");
            bodyIsSipfrag = ContainsNoCase(value, "message/sipfrag");
            break;
        case Header::CSeq: {
            SipTextReader in(value);
            const auto number = ParseDecimalU32(in.TakeWhile(IsDigitAscii));
            if (!number || *number > 0x7FFFFFFFu) break;
            in.SkipBlanks();
            const std::string_view methodText = in.TakeWhile(IsSipTokenChar);
            cseq = static_cast<std::int32_t>(*number);
            cseqMethod = SipMethodFromName(methodText);
            cseqMethodName = cseqMethod == SipMethod::Unknown ? CVsString(methodText) : CVsString();
            break;
        }
        case Header::Expires:
            hasExpires = true;
            expiresText = CVsString(UnquoteWholeValue(value));
            expires = ParseDecimalU32(expiresText.view()).value_or(0);
            break;
        case Header::From:
            ReadSingleBinding(value, from);
            break;
        case Header::To:
            ReadSingleBinding(value, to);
            break;
        case Header::ReferTo:
            ReadSingleBinding(value, referTo);
            break;
        case Header::ReferredBy:
            ReadSingleBinding(value, referredBy);
            break;
        case Header::MaxForwards:
            hasMaxForwards = true;
            maxForwards = ParseDecimalU32(value).value_or(0);
            break;
        case Header::Organization:
            organization = CVsString(UnquoteWholeValue(value));
            break;
        case Header::RetryAfter:
            retryAfterText = CVsString(UnquoteWholeValue(value));
            hasRetryAfter = LeadingNumber(retryAfterText.view()) != 0;
            break;
        case Header::Subject:
            subject = CVsString(UnquoteWholeValue(value));
            break;
        case Header::Via:
            ReadVias(value, vias);
            break;
        case Header::Also:
            also = CVsString(UnquoteWholeValue(value));
            break;
        case Header::Event:
            event = CVsString(UnquoteWholeValue(value));
            break;
        case Header::Allow:
            allow = CVsString(UnquoteWholeValue(value));
            break;
        case Header::WwwAuthenticate:
            // Several challenges may come; the first one the phone can answer is the one it answers.
            if (hasWwwAuthenticate) break;
            if (auto challenge = FirstAnswerableChallenge(value)) {
                hasWwwAuthenticate = true;
                wwwAuthenticate = std::move(*challenge);
            }
            break;
        case Header::ProxyAuthenticate:
            if (hasProxyAuthenticate) break;
            if (auto challenge = FirstAnswerableChallenge(value)) {
                hasProxyAuthenticate = true;
                proxyAuthenticate = std::move(*challenge);
            }
            break;
        case Header::Authorization:
            if (auto credentials = ParseDigestCredentials(value)) SetAuthorization(*credentials);
            break;
        case Header::ProxyAuthorization:
            if (auto credentials = ParseDigestCredentials(value)) SetProxyAuthorization(*credentials);
            break;
        case Header::Replaces:
            ReadReplaces(value, replaces);
            break;
        case Header::SubscriptionState:
            ReadSubscriptionState(value, *this);
            break;
    }
}

std::optional<CSipMessage> CSipMessage::Parse(std::string_view datagram) {
    if (datagram.empty()) return Refuse("an empty datagram");
    SipTextReader in(datagram);
    CSipMessage message;
    const bool startLineRead =
        in.StartsWithNoCase("SIP/") ? ReadStatusLine(in, message) : ReadRequestLine(in, message);
    if (!startLineRead) return std::nullopt;

    SipHeaderReader headers(in);
    while (auto line = headers.Next()) message.ReadHeader(line->name, line->value);
    std::stable_sort(message.contacts.begin(), message.contacts.end(),
                     [](const CContactBinding& a, const CContactBinding& b) { return a.Q() > b.Q(); });

    // The body is what follows the blank line, cut to Content-Length when that is shorter; without
    // Content-Length it is the rest of the datagram.
    std::string_view body = in.Rest();
    if (message.hasContentLength && message.contentLength < body.size())
        body = body.substr(0, message.contentLength);
    message.body = CVsString(body);
    message.isInvalid = false;
    return message;
}

bool CSipMessage::ParseMessage(std::string_view datagram) {
    auto parsed = Parse(datagram);
    if (!parsed) {
        Reset();
        return false;
    }
    *this = std::move(*parsed);
    return true;
}

}  // namespace ringwell
