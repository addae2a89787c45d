#include "sip/message/contact_binding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "sip/message/sip_chars.h"
#include "sip/message/sip_quoting.h"
#include "sip/message/sip_refusal.h"

namespace ringwell {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsGenericValueChar(char c) { return IsSipTokenChar(c) || c == ':' || c == '[' || c == ']'; }

// A scheme and its colon at the start: the entry is an address written bare, without angle brackets.
bool StartsWithScheme(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (IsAlnumAscii(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return i > 0 && IsAlphaAscii(text[0]) && i < text.size() && text[i] == ':';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// A decimal fraction such as 0.7 or 1, without regard to the locale; 0 for text that is no number.
double ReadFraction(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || std::isnan(value)) return 0;
    return value;
}

// An unquoted display name: blanks between words become one space.
std::string ReadPlainDisplayName(SipTextReader& in) {
    std::string name;
    bool pendingSpace = false;
    while (!in.AtEnd() && in.Peek() != '<' && in.Peek() != ',') {
        const char c = in.Peek();
        in.Skip();
        if (IsBlank(c)) {
            pendingSpace = !name.empty();
            continue;
        }
        if (pendingSpace) name += ' ';
        pendingSpace = false;
        name += c;
    }
    return name;
}

// Text that reads back as itself: its quotes pair up, and outside them it has no tab and no run of blanks.
bool ReadsBackAsItself(std::string_view text) {
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes && c == '\\') {
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == '\t' || (c == ' ' && i + 1 < text.size() && text[i + 1] == ' '))) {
            return false;
        }
    }
    return !inQuotes;
}

}  // namespace

void CContactBinding::SetDefaults() {
    q_ = kDefaultQ;
    hasAction_ = false;
    action_ = ContactAction::None;
    hasExpires_ = false;
    expires_ = 0;
    angleBrackets_ = true;
    quoteDisplayName_ = false;
}

std::optional<CContactBinding> CContactBinding::Read(SipTextReader& in) {
    const std::size_t start = in.Position();
    auto refuse = [&](std::string_view why) {
        in.Seek(start);
        return Refuse(why);
    };
    in.SkipWhile([](char c) { return c == ',' || IsBlank(c); });
    const std::size_t entryStart = in.Position();
    if (in.AtEnd()) return refuse("no entry");

    CContactBinding entry;
    if (StartsWithScheme(in.Rest())) {
        entry.angleBrackets_ = false;
        const std::size_t uriStart = in.Position();
        auto uri = CSipUri::Read(in, SipUriForm::AddrSpecOnly);
        if (uri) {
            entry.uri_ = std::move(*uri);
        } else {
            in.SkipWhile([](char c) {
                return c != ';' && c != ',' && c != '<' && c != '>' && c != '"' && !IsBlank(c);
            });
            entry.uriText_ = CVsString(in.Between(uriStart, in.Position()));
        }
    } else {
        if (in.Peek() == '"') {
            auto name = ReadQuotedString(in);
            if (!name) return refuse("a display name whose quotes do not close");
            entry.displayName_ = CVsString(std::move(*name));
            entry.quoteDisplayName_ = true;
        } else {
            entry.displayName_ = CVsString(ReadPlainDisplayName(in));
        }
        in.SkipBlanks();
        if (!in.SkipIf('<')) return refuse("a display name without an address in angle brackets");
        const std::size_t close = in.Rest().find('>');
        if (close == std::string_view::npos) return refuse("an address without its closing >");
        const std::string_view inner = TrimBlanks(in.Rest().substr(0, close));
        SipTextReader address(inner);
        auto uri = CSipUri::Read(address);
        if (uri) {
            entry.uri_ = std::move(*uri);
        } else {
            // Addresses the phone cannot dial (tel:, sips:, IPv6 hosts) are still carried and echoed.
            entry.uriText_ = CVsString(inner);
        }
        in.Skip(close + 1);
    }

    for (;;) {
        const std::size_t beforeParam = in.Position();
        in.SkipBlanks();
        if (!in.SkipIf(';')) {
            in.Seek(beforeParam);
            break;
        }
        in.SkipBlanks();
        const std::string_view name = in.TakeWhile(IsSipTokenChar);
        if (name.empty()) {
            in.Seek(beforeParam);
            break;
        }
        in.SkipBlanks();
        std::string value;
        std::string_view written;
        if (in.SkipIf('=')) {
            in.SkipBlanks();
            const std::size_t valueStart = in.Position();
            if (in.Peek() == '"') {
                auto quoted = ReadQuotedString(in);
                if (!quoted) return refuse("a parameter value whose quotes do not close");
                value = std::move(*quoted);
            } else {
                value = std::string(in.TakeWhile(IsGenericValueChar));
            }
            written = in.Between(valueStart, in.Position());
        }
        if (EqualsNoCase(name, "q")) {
            entry.q_ = std::clamp(ReadFraction(value), 0.0, 1.0);
        } else if (EqualsNoCase(name, "action")) {
            if (EqualsNoCase(value, "proxy")) {
                entry.hasAction_ = true;
                entry.action_ = ContactAction::Proxy;
            } else if (EqualsNoCase(value, "redirect")) {
                entry.hasAction_ = true;
                entry.action_ = ContactAction::Redirect;
            }
        } else if (EqualsNoCase(name, "expires")) {
            entry.hasExpires_ = true;
            entry.expires_ = ParseDecimalU32(value).value_or(0);
            entry.expiresText_ = CVsString(std::move(value));
        } else if (EqualsNoCase(name, "tag")) {
            entry.tag_ = CVsString(std::move(value));
        } else {
            entry.otherParameters_.Set(name, written);
        }
    }

    // An entry is echoed only when it reads back as itself; a stray quote would swallow what follows it.
    const std::string_view wire = TrimBlanks(in.Between(entryStart, in.Position()));
    if (ReadsBackAsItself(wire)) entry.wire_ = CVsString(wire);
    entry.wireTag_ = entry.tag_;
    // Whatever follows the entry up to the next comma belongs to no part of it.
    in.SkipWhile([](char c) { return c != ','; });
    in.SkipWhile([](char c) { return c == ',' || IsBlank(c); });
    return entry;
}

std::vector<CContactBinding> CContactBinding::ReadList(std::string_view value) {
    std::vector<CContactBinding> entries;
    SipTextReader in(value);
    for (;;) {
        in.SkipWhile([](char c) { return c == ',' || IsBlank(c); });
        if (in.AtEnd()) break;
        if (auto entry = Read(in)) {
            entries.push_back(std::move(*entry));
        } else {
            in.SkipWhile([](char c) { return c != ','; });
        }
    }
    return entries;
}

void CContactBinding::AppendCanonical(std::string& out) const {
    if (!displayName_.IsEmpty()) {
        AppendQuotedIfNeeded(out, displayName_.view(),
                             quoteDisplayName_ || DisplayNameNeedsQuotes(displayName_.view()));
        out += ' ';
    }
    // Written bare, the URI's own parameters and headers would read back as the entry's.
    const bool brackets = angleBrackets_ || hasExpires_ || hasAction_ || !displayName_.IsEmpty() ||
                          !tag_.IsEmpty() || q_ != kDefaultQ || !otherParameters_.IsEmpty() ||
                          !uri_.Parameters().IsEmpty() || !uri_.Headers().IsEmpty() || !uriText_.IsEmpty();
    if (brackets) out += '<';
    if (!uri_.IsEmpty()) {
        uri_.AppendTo(out);
    } else {
        // Nothing of an address carried as text may close its brackets or open a quoted string, and an
        // address holds no blanks.
        for (const char c : uriText_.view()) {
            if (!IsLineBreaking(c) && !IsBlank(c) && c != '<' && c != '>' && c != '"') out += c;
        }
    }
    if (brackets) out += '>';
    if (q_ != kDefaultQ) {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof digits, q_, std::chars_format::fixed, 3);
        out += ";q=";
        out.append(digits, written.ptr);
    }
    if (hasAction_) out += action_ == ContactAction::Proxy ? ";action=proxy" : ";action=redirect";
    if (hasExpires_) {
        out += ";expires=";
        if (expires_ != 0) {
            out += std::to_string(expires_);
        } else if (!expiresText_.IsEmpty()) {
            AppendTokenOrQuoted(out, expiresText_.view());
        } else {
            out += '0';
        }
    }
    if (!tag_.IsEmpty()) {
        out += ";tag=";
        AppendTokenOrQuoted(out, tag_.view());
    }
    for (const auto& [name, value] : otherParameters_) {
        out += ';';
        AppendLineSafe(out, name.view());
        if (!value.IsEmpty()) {
            out += '=';
            AppendLineSafe(out, value.view());
        }
    }
}

void CContactBinding::AppendTo(std::string& out) const {
    if (!wire_.IsEmpty() && tag_ == wireTag_) {
        out += wire_.view();
    } else if (!wire_.IsEmpty() && wireTag_.IsEmpty()) {
        out += wire_.view();
        out += ";tag=";
        AppendTokenOrQuoted(out, tag_.view());
    } else {
        AppendCanonical(out);
    }
}

CVsString CContactBinding::Format() const {
    std::string out;
    AppendTo(out);
    return CVsString(std::move(out));
}

bool operator==(const CContactBinding& a, const CContactBinding& b) {
    return a.displayName_ == b.displayName_ && a.uri_ == b.uri_ && a.uriText_ == b.uriText_ && a.q_ == b.q_ &&
           a.hasAction_ == b.hasAction_ && a.action_ == b.action_ && a.hasExpires_ == b.hasExpires_ &&
           a.expires_ == b.expires_ && a.expiresText_ == b.expiresText_ && a.tag_ == b.tag_ &&
           a.otherParameters_ == b.otherParameters_;
}

}  // namespace ringwell
