#include "sip/message/sip_header_reader.h"

#include "sip/message/sip_chars.h"

namespace ringwell {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The extent of one logical line from the reader's position: physical lines joined while the next one
// begins with a blank. The reader ends up behind the line's own ending.
std::string_view TakeLogicalLine(SipTextReader& in) {
    const std::size_t start = in.Position();
    for (;;) {
        const std::string_view rest = in.Rest();
        std::size_t end = 0;
        while (end < rest.size() && !IsLineEnd(rest[end])) ++end;
        if (end == rest.size()) {
            in.Seek(in.Text().size());
            return in.Between(start, in.Position());
        }
        in.Skip(end);
        const std::size_t lineEnd = in.Position();
        SkipLineEnd(in);
        if (!IsBlank(in.Peek())) return in.Between(start, lineEnd);
    }
}

// The value with folding undone and, outside quoted strings, every run of blanks made one space.
std::string NormaliseValue(std::string_view raw) {
    while (!raw.empty() && IsBlank(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);
    // Most values have nothing to undo: no quotes, tabs, folds, NULs or runs of spaces.
    bool plain = true;
    for (std::size_t i = 0; i < raw.size() && plain; ++i) {
        const char c = raw[i];
        plain = c != '"' && c != '\t' && c != '\0' && !IsLineEnd(c) &&
                !(c == ' ' && i + 1 < raw.size() && raw[i + 1] == ' ');
    }
    if (plain) return std::string(raw);

    std::string value;
    value.reserve(raw.size());
    bool inQuotes = false;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\0') continue;  // no header value holds NUL, and no C text could carry it further
        if (inQuotes) {
            if (IsLineEnd(c)) continue;  // a fold inside a quoted string leaves its blanks
            value += c;
            if (c == '\\' && i + 1 < raw.size() && !IsLineEnd(raw[i + 1]) && raw[i + 1] != '\0') {
                value += raw[++i];
            } else if (c == '"') {
                inQuotes = false;
            }
            continue;
        }
        if (IsBlank(c) || IsLineEnd(c)) {
            pendingSpace = !value.empty();
            continue;
        }
        if (pendingSpace) value += ' ';
        pendingSpace = false;
        value += c;
        if (c == '"') inQuotes = true;
    }
    // An unbalanced quote ends with its line: the header still counts, and so do those after it.
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
    return value;
}

}  // namespace

bool SkipLineEnd(SipTextReader& in) {
    const char first = in.Peek();
    if (!IsLineEnd(first)) return false;
    in.Skip();
    const char second = in.Peek();
    if (IsLineEnd(second) && second != first) in.Skip();
    return true;
}

std::optional<SipHeaderLine> SipHeaderReader::Next() {
    for (;;) {
        if (in_.AtEnd()) return std::nullopt;
        if (IsLineEnd(in_.Peek())) {
            SkipLineEnd(in_);
            return std::nullopt;
        }
        const std::string_view line = TakeLogicalLine(in_);
        SipTextReader lineIn(line);
        const std::string_view name = lineIn.TakeWhile(IsSipTokenChar);
        lineIn.SkipWhile([](char c) { return IsBlank(c) || IsLineEnd(c); });
        if (name.empty() || !lineIn.SkipIf(':')) {
            ++skipped_;
            continue;
        }
        return SipHeaderLine{name, NormaliseValue(lineIn.Rest())};
    }
}

}  // namespace ringwell
