#include "settings/settings_text_loader.h"

#include <algorithm>

#include "core/text/ascii.h"
#include "settings/setting_number.h"

namespace ringwell {

namespace {

constexpr std::string_view kNoSection = "_no_section";
constexpr std::string_view kPermanentSection = "permanent";
constexpr std::string_view kPermanentPrefix = "permanent:";
constexpr std::string_view kNoRemovePrefix = "permanent:noremove:";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// A NUL byte ends a line too: a file with stray binary bytes still loads every other line.
constexpr bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class TextReader {
  public:
    explicit TextReader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool AtEnd() const { return at_ >= text_.size(); }
    [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
    [[nodiscard]] std::size_t position() const { return at_; }
    void Advance() { ++at_; }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(text_[at_])) ++at_;
    }
    // "\r\n" and "\n\r" are one line end; a lone "\r", "\n" or NUL is one too.
    void SkipLineEnd() {
        if (AtEnd() || !IsLineEnd(text_[at_])) return;
        const char first = text_[at_++];
        if (!AtEnd() && ((first == '\r' && text_[at_] == '\n') || (first == '\n' && text_[at_] == '\r')))
            ++at_;
    }
    void SkipToNextLine() {
        while (!AtEnd() && !IsLineEnd(text_[at_])) ++at_;
        SkipLineEnd();
    }
    // Runs up to the first byte for which stop holds, or the end.
    template <typename Stop>
    std::string_view TakeUntil(Stop stop) {
        const std::size_t start = at_;
        while (!AtEnd() && !stop(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // The line number of a position, from 1, for messages.
    [[nodiscard]] int LineOf(std::size_t position) const {
        int line = 1;
        for (std::size_t i = 0; i < position && i < text_.size(); ++i) {
            const char c = text_[i];
            if (!IsLineEnd(c)) continue;
            if (i + 1 < text_.size() &&
                ((c == '\r' && text_[i + 1] == '\n') || (c == '\n' && text_[i + 1] == '\r'))) {
                ++i;
            }
            ++line;
        }
        return line;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A quoted value: up to the next quote or the end of the text, a backslash taking the next byte as it is.
// A backslash that ends the text has nothing to take and is dropped. False when no quote closed it.
bool ReadQuoted(TextReader& in, std::string& value) {
    in.Advance();  // the opening quote
    while (!in.AtEnd()) {
        char c = in.Peek();
        in.Advance();
        if (c == '"') return true;
        if (c == '\\') {
            if (in.AtEnd()) return false;
            c = in.Peek();
            in.Advance();
        }
        value += c;
    }
    return false;
}

CVsString Problem(const TextReader& in, std::size_t position, std::string_view what) {
    return CVsString("line " + std::to_string(in.LineOf(position)) + ": " + std::string(what));
}

}  // namespace

std::vector<CVsString> LoadSettingsText(std::string_view text, SettingsMap& target, bool clearFirst,
                                        bool keepPermanent) {
    std::vector<CVsString> problems;
    if (target.IsEmpty()) target.SetKeyCase(KeyCase::Ignore);
    if (clearFirst) target.RemoveAll();
    // A byte-order mark is not part of the first line: without this the first section header is lost.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.find('\0') != std::string_view::npos) {
        problems.emplace_back(CVsString("holds NUL bytes, read as line ends"));
    }

    SettingsMap staging(KeyCase::Ignore);
    std::string section(kNoSection);
    TextReader in(text);
    while (!in.AtEnd()) {
        in.SkipBlanks();
        const char first = in.Peek();
        if (in.AtEnd() || IsLineEnd(first) || first == ';') {
            in.SkipToNextLine();
            continue;
        }
        if (first == '[') {
            const std::size_t start = in.position();
            in.Advance();
            section = std::string(in.TakeUntil([](char c) { return c == ']' || IsLineEnd(c); }));
            if (in.Peek() != ']')
                problems.push_back(Problem(in, start, "a section name has no closing \"]\""));
            in.SkipToNextLine();
            continue;
        }

        const std::string_view key =
            in.TakeUntil([](char c) { return IsBlank(c) || c == '=' || IsLineEnd(c); });
        if (key.empty()) {  // a line that starts with "="
            in.SkipToNextLine();
            continue;
        }
        const std::string fullKey = section + ":" + std::string(key);
        in.SkipBlanks();
        if (in.Peek() == '=' && !in.AtEnd()) in.Advance();
        in.SkipBlanks();

        std::string value;
        if (!in.AtEnd() && in.Peek() == '"') {
            const std::size_t start = in.position();
            if (!ReadQuoted(in, value)) {
                problems.push_back(
                    Problem(in, start, "a quoted value has no closing quote; it runs to the end"));
            }
        } else {
            value = std::string(in.TakeUntil([](char c) { return c == ';' || IsBlank(c) || IsLineEnd(c); }));
        }
        in.SkipToNextLine();

        if (!keepPermanent && target.Contains(std::string(kPermanentPrefix) + fullKey)) continue;

        if (EqualsNoCase(section, kPermanentSection)) {
            const bool noRemove = StartsWithNoCase(fullKey, kNoRemovePrefix);
            if (ParseSettingDword(value) != 0) {
                const std::string mark =
                    noRemove ? std::string(kPermanentPrefix) + fullKey.substr(kNoRemovePrefix.size())
                             : fullKey;
                staging.SetAt(mark, CVsString());
            } else if (!noRemove) {
                staging.RemoveKey(fullKey);
            }
            continue;
        }
        target.SetAt(fullKey, CVsString(std::move(value)));
    }
    target.SetAll(staging);
    return problems;
}

}  // namespace ringwell
