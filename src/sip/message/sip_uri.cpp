#include "sip/message/sip_uri.h"

#include "sip/message/sip_chars.h"
#include "sip/message/sip_refusal.h"

namespace ringwell {

namespace {

constexpr bool IsHostChar(char c) { return IsAlnumAscii(c) || c == '_' || c == '.' || c == '-'; }

// Reads bytes of a class, decoding escaped triples, up to the first byte outside it.
template <typename Pred>
std::string ReadEscaped(SipTextReader& in, Pred allowed) {
    std::string out;
    for (;;) {
        const std::string_view plain = in.TakeWhile([&](char c) { return c != '%' && allowed(c); });
        out += plain;
        if (IsEscapedTriple(in.Rest())) {
            out += static_cast<char>(HexValue(in.Peek(1)) * 16 + HexValue(in.Peek(2)));
            in.Skip(3);
        } else if (!in.AtEnd() && allowed(in.Peek())) {
            out += in.Peek();
            in.Skip();
        } else {
            return out;
        }
    }
}

// Whether a user part stands between the scheme and the first "@". Written bare, a URI cannot hold ";",
// "?" or ",", so there the look stops at them.
bool HasUserPart(std::string_view rest, SipUriForm form) {
    SipTextReader look(rest);
    for (;;) {
        if (IsEscapedTriple(look.Rest())) {
            look.Skip(3);
            continue;
        }
        const char c = look.Peek();
        if (c == '@') return true;
        if (look.AtEnd()) return false;
        const bool bareStop = form == SipUriForm::AddrSpecOnly && (c == ';' || c == '?' || c == ',');
        if (bareStop || !(IsSipUnreserved(c) || IsSipUserExtra(c) || c == ':')) return false;
        look.Skip();
    }
}

bool IsValidHost(std::string_view host) {
    if (host.empty() || host.front() == '-' || host.front() == '.') return false;
    if (host.back() == '-' || host.back() == '.') return false;
    for (std::size_t i = 1; i < host.size(); ++i) {
        const char prev = host[i - 1];
        if (host[i] == '.' && (prev == '.' || prev == '-')) return false;
        if (host[i] == '-' && prev == '.') return false;
    }
    return true;
}

// A parameter name is read as token bytes with escapes decoded, so every other byte, and "%", is escaped.
void AppendParameterName(std::string& out, std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : name) {
        if (IsSipTokenChar(c) && c != '%') {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
}

void SkipBlanksBefore(SipTextReader& in, char next) {
    std::size_t ahead = 0;
    while (IsSipBlank(in.Peek(ahead))) ++ahead;
    if (ahead > 0 && in.Peek(ahead) == next) in.Skip(ahead);
}

}  // namespace

std::optional<CSipUri> CSipUri::Read(SipTextReader& in, SipUriForm form) {
    const std::size_t start = in.Position();
    auto refuse = [&](std::string_view why) {
        in.Seek(start);
        return Refuse(why);
    };
    if (!in.StartsWithNoCase("sip:")) return refuse("not a sip: URI");
    in.Skip(4);

    CSipUri uri;
    uri.ClearComponents();
    if (HasUserPart(in.Rest(), form)) {
        uri.user_ = ReadEscaped(in, [](char c) { return IsSipUnreserved(c) || IsSipUserExtra(c); });
        if (in.SkipIf(':')) {
            uri.password_ =
                ReadEscaped(in, [](char c) { return IsSipUnreserved(c) || IsSipPasswordExtra(c); });
        }
        if (!in.SkipIf('@')) return refuse("a byte in the user part that it may not hold");
    }

    const std::string_view host = in.TakeWhile(IsHostChar);
    if (!IsValidHost(host)) return refuse("no valid host name");
    uri.host_ = CVsString(host);

    if (in.SkipIf(':')) {
        uri.explicitPort_ = true;
        uri.port_ = CVsString(in.TakeWhile(IsDigitAscii));
    }

    if (form == SipUriForm::Full) {
        SkipBlanksBefore(in, ';');
        while (in.SkipIf(';')) {
            // Names are written escaped like values, so they are read so too.
            const std::string name = ReadEscaped(in, IsSipTokenChar);
            if (name.empty()) return refuse("a URI parameter without a name");
            std::string value;
            if (in.SkipIf('=')) {
                value = ReadEscaped(in, [](char c) { return IsSipUnreserved(c) || IsSipParamValueExtra(c); });
            }
            uri.parameters_.Set(name, value);
            SkipBlanksBefore(in, ';');
        }

        SkipBlanksBefore(in, '?');
        if (in.SkipIf('?') && !in.AtEnd()) {
            auto isHeaderByte = [](char c) {
                return c != '&' && c != '=' && (IsSipUnreserved(c) || IsSipHeaderExtra(c));
            };
            for (;;) {
                const std::string name = ReadEscaped(in, isHeaderByte);
                if (name.empty()) return refuse("a URI header without a name");
                std::string value;
                if (in.SkipIf('=')) value = ReadEscaped(in, isHeaderByte);
                uri.headers_.Set(name, value);
                if (!in.SkipIf('&') || in.AtEnd()) break;
            }
        }
    }

    uri.ApplyDefaults();
    return uri;
}

std::size_t CSipUri::Parse(std::string_view text) {
    SipTextReader in(text);
    auto read = Read(in);
    if (!read) {
        *this = CSipUri();
        ClearComponents();
        // Text with a scheme but no valid URI leaves a cleared URI with its defaults.
        if (SipTextReader(text).StartsWithNoCase("sip:")) ApplyDefaults();
        return 0;
    }
    *this = std::move(*read);
    return in.Position();
}

void CSipUri::ClearComponents() {
    user_.Release();
    password_.Release();
    host_.Release();
    port_.Release();
    parameters_.Clear();
    headers_.Clear();
}

void CSipUri::ApplyDefaults() {
    if (port_.IsEmpty()) port_ = CVsString(kDefaultPort);
    // A ttl of 1 is what every URI has unless it says otherwise, so it is not stored.
    const CVsString* ttl = parameters_.Find(kTtl);
    if (ttl && (ttl->IsEmpty() || *ttl == kDefaultTtl)) parameters_.Remove(kTtl);
}

void CSipUri::AppendParameters(std::string& out) const {
    for (const auto& [name, value] : parameters_) {
        if (EqualsNoCase(name.view(), kTtl) && value == kDefaultTtl) continue;
        out += ';';
        AppendParameterName(out, name.view());
        if (!value.IsEmpty()) {
            out += '=';
            AppendSipEscaped(out, value.view(), SIPURI_PARAMETERS);
        }
    }
}

void CSipUri::AppendHeaders(std::string& out) const {
    bool first = true;
    for (const auto& [name, value] : headers_) {
        out += first ? '?' : '&';
        first = false;
        AppendSipEscaped(out, name.view(), SIPURI_HEADERS);
        out += '=';
        AppendSipEscaped(out, value.view(), SIPURI_HEADERS);
    }
}

void CSipUri::AppendTo(std::string& out) const {
    if (IsEmpty()) return;
    out += "sip:";
    if (!user_.IsEmpty() || !password_.IsEmpty()) {
        // A password needs a user in front of it; the phone has always called that user "guest".
        AppendSipEscaped(out, user_.IsEmpty() ? std::string_view("guest") : user_.view(), SIPURI_USER);
        if (!password_.IsEmpty()) {
            out += ':';
            AppendSipEscaped(out, password_.view(), SIPURI_PASSWORD);
        }
        out += '@';
    }
    AppendSipEscaped(out, host_.view(), SIPURI_HOST);
    if (!port_.IsEmpty() && (port_ != kDefaultPort || explicitPort_)) {
        out += ':';
        AppendSipEscaped(out, port_.view(), SIPURI_PORT);
    }
    AppendParameters(out);
    AppendHeaders(out);
}

CVsString CSipUri::Format() const {
    std::string out;
    AppendTo(out);
    return CVsString(std::move(out));
}

CVsString CSipUri::GetComponent(std::int32_t component) const {
    switch (component) {
        case SIPURI_USER:
            return user_;
        case SIPURI_PASSWORD:
            return password_;
        case SIPURI_HOST:
            return host_;
        case SIPURI_PORT:
            return port_;
        case SIPURI_TRANSPORT:
            return GetParameter("transport");
        case SIPURI_USER_PARAM:
            return GetParameter("user");
        case SIPURI_METHOD:
            return GetParameter("method");
        case SIPURI_TTL:
            return GetParameter("ttl");
        case SIPURI_TAG:
            return GetParameter("tag");
        case SIPURI_MADDR:
            return GetParameter("maddr");
        case SIPURI_PARAMETERS: {
            std::string out;
            AppendParameters(out);
            return CVsString(std::move(out));
        }
        case SIPURI_HEADERS: {
            std::string out;
            AppendHeaders(out);
            return CVsString(std::move(out));
        }
        default:
            return {};
    }
}

void CSipUri::SetComponent(std::int32_t component, std::string_view value) {
    switch (component) {
        case SIPURI_USER:
            user_ = CVsString(value);
            break;
        case SIPURI_PASSWORD:
            password_ = CVsString(value);
            break;
        case SIPURI_HOST:
            host_ = CVsString(value);
            break;
        case SIPURI_PORT:
            port_ = CVsString(value);
            break;
        case SIPURI_TRANSPORT:
            SetParameter("transport", value);
            break;
        case SIPURI_USER_PARAM:
            SetParameter("user", value);
            break;
        case SIPURI_METHOD:
            SetParameter("method", value);
            break;
        case SIPURI_TTL:
            SetParameter("ttl", value);
            break;
        case SIPURI_TAG:
            SetParameter("tag", value);
            break;
        case SIPURI_MADDR:
            SetParameter("maddr", value);
            break;
        default:
            break;
    }
}

CVsString CSipUri::GetParameter(std::string_view name) const {
    const CVsString* value = parameters_.Find(name);
    if (!value && EqualsNoCase(name, kTtl)) return CVsString(kDefaultTtl);
    return value ? *value : CVsString();
}

bool CSipUri::HasParameter(std::string_view name, bool allowEmpty) const {
    const CVsString* value = parameters_.Find(name);
    if (!value) return EqualsNoCase(name, kTtl);
    return allowEmpty || !value->IsEmpty();
}

void CSipUri::SetParameter(std::string_view name, std::string_view value, bool keepEmpty) {
    if (name.empty()) return;
    if (EqualsNoCase(name, kTtl) && (value.empty() || value == kDefaultTtl)) {
        parameters_.Remove(name);
        return;
    }
    if (value.empty() && !keepEmpty) {
        parameters_.Remove(name);
        return;
    }
    parameters_.Set(name, value);
}

CVsString CSipUri::GetHeader(std::string_view name) const {
    const CVsString* value = headers_.Find(name);
    return value ? *value : CVsString();
}

}  // namespace ringwell
