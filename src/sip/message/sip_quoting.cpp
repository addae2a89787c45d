#include "sip/message/sip_quoting.h"

#include "sip/message/sip_chars.h"
#include "sip/message/sip_refusal.h"

namespace ringwell {

void AppendLineSafe(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (!IsLineBreaking(c)) out += c;
    }
}

void AppendQuotedIfNeeded(std::string& out, std::string_view text, bool forceQuotes) {
    bool needsEscapes = false;
    std::size_t kept = 0;
    for (const char c : text) {
        if (IsLineBreaking(c)) continue;
        ++kept;
        if (!IsQdtextChar(c)) needsEscapes = true;
    }
    const bool empty = kept == 0;
    // Bare, blanks at the ends, tabs and runs of blanks would not survive the reading of the header line.
    const bool blanksMatter =
        !empty && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t' ||
                   text.find('\t') != std::string_view::npos || text.find("  ") != std::string_view::npos);
    if (!forceQuotes && !needsEscapes && !empty && !blanksMatter) {
        AppendLineSafe(out, text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (IsLineBreaking(c)) continue;
        if (!IsQdtextChar(c)) out += '\\';
        out += c;
    }
    out += '"';
}

CVsString QuoteIfNeeded(std::string_view text, bool forceQuotes) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendQuotedIfNeeded(out, text, forceQuotes);
    return CVsString(std::move(out));
}

void AppendTokenOrQuoted(std::string& out, std::string_view text) {
    bool token = !text.empty();
    for (const char c : text) token = token && IsSipTokenChar(c);
    AppendQuotedIfNeeded(out, text, !token);
}

bool DisplayNameNeedsQuotes(std::string_view name) {
    for (const char c : name) {
        if (!IsSipTokenChar(c) && !IsSipBlank(c)) return true;
    }
    return false;
}

std::optional<std::string> ReadQuotedString(SipTextReader& in) {
    const std::size_t start = in.Position();
    if (!in.SkipIf('"')) return Refuse("no opening quote");
    std::string out;
    for (;;) {
        if (in.AtEnd()) {
            in.Seek(start);
            return Refuse("a quoted string without its closing quote");
        }
        const char c = in.Peek();
        if (c == '"') {
            in.Skip();
            return out;
        }
        if (IsQuotedPair(in.Rest())) {
            out += in.Peek(1);
            in.Skip(2);
        } else if (IsQdtextChar(c)) {
            out += c;
            in.Skip();
        } else {
            in.Seek(start);
            return Refuse("a byte that no quoted string may hold");
        }
    }
}

std::string UnquoteWholeValue(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"') {
        SipTextReader in(value);
        auto inner = ReadQuotedString(in);
        if (inner && in.AtEnd()) return std::move(*inner);
    }
    return std::string(value);
}

}  // namespace ringwell
