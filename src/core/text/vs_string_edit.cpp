// Searching, cutting, replacing, trimming and formatting of the phone's text type.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/c_locale.h"
#include "core/text/utf.h"
#include "core/text/vs_string.h"

namespace ringwell {

namespace {

constexpr char16_t FoldUnit(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

template <typename Char>
bool SameUnit(Char a, Char b, bool ignoreCase) {
    if (!ignoreCase) return a == b;
    if constexpr (std::is_same_v<Char, char>) {
        return ToUpperAscii(a) == ToUpperAscii(b);
    } else {
        return FoldUnit(a) == FoldUnit(b);
    }
}

template <typename Char>
bool MatchesAt(std::basic_string_view<Char> text, std::size_t at, std::basic_string_view<Char> pattern,
               bool ignoreCase) {
    if (at > text.size() || pattern.size() > text.size() - at) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!SameUnit(text[at + i], pattern[i], ignoreCase)) return false;
    }
    return true;
}

// The search rules shared by the byte and the UTF-16 forms.
template <typename Char>
int FindIn(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern, int start,
           bool ignoreCase, bool forward) {
    const int length = static_cast<int>(text.size());
    if (pattern.empty() || text.empty()) return -1;
    if (start == -2) {
        start = forward ? 0 : length;
    } else if (start < 0) {
        return -1;
    }
    start = std::min(start, length);
    const int patternLength = static_cast<int>(pattern.size());
    if (forward) {
        for (int at = start; at + patternLength <= length; ++at) {
            if (MatchesAt(text, static_cast<std::size_t>(at), pattern, ignoreCase)) return at;
        }
    } else {
        for (int at = std::min(start, length - patternLength); at >= 0; --at) {
            if (MatchesAt(text, static_cast<std::size_t>(at), pattern, ignoreCase)) return at;
        }
    }
    return -1;
}

// The part [start, start + count) with Mid's rules, or nothing.
struct Range {
    std::size_t start = 0;
    std::size_t count = 0;
};
std::optional<Range> MidRange(std::size_t length, int start, int count) {
    start = std::max(start, 0);
    const auto from = static_cast<std::size_t>(start);
    if ((count < 0 && count != -1) || count == 0 || from >= length) return std::nullopt;
    const std::size_t left = length - from;
    return Range{from, count == -1 ? left : std::min(left, static_cast<std::size_t>(count))};
}

template <typename Char>
int ReplaceIn(std::basic_string<Char>& text, std::basic_string_view<Char> pattern,
              std::basic_string_view<Char> replacement, bool ignoreCase, int count) {
    if (count == 0 || count < -1 || pattern.empty() || text.empty()) return 0;
    const std::basic_string_view<Char> source(text);
    std::basic_string<Char> result;
    int replaced = 0;
    std::size_t at = 0;
    while (at < source.size()) {
        const bool limitLeft = count == -1 || replaced < count;
        if (limitLeft && MatchesAt(source, at, pattern, ignoreCase)) {
            result += replacement;
            at += pattern.size();
            ++replaced;
        } else {
            result += source[at++];
        }
    }
    if (replaced > 0) text = std::move(result);
    return replaced;
}

// The code points of a text, one after another.
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> points;
    while (!text.empty()) {
        const auto step = DecodeUtf8(text);
        points.push_back(step.codePoint);
        text.remove_prefix(step.length);
    }
    return points;
}

bool InCharSet(char32_t c, const std::vector<char32_t>& set, bool ignoreCase) {
    const auto fold = [ignoreCase](char32_t x) {
        return (ignoreCase && x >= U'a' && x <= U'z') ? x - U'a' + U'A' : x;
    };
    return std::any_of(set.begin(), set.end(), [&](char32_t member) { return fold(member) == fold(c); });
}

std::string FromPoints(std::vector<char32_t>::const_iterator first,
                       std::vector<char32_t>::const_iterator last) {
    std::string text;
    for (auto it = first; it != last; ++it) AppendUtf8(text, *it);
    return text;
}

}  // namespace

int CVsString::Find(std::string_view pattern, int start, bool ignoreCase, bool forward) const {
    return FindIn(std::string_view(text_), pattern, start, ignoreCase, forward);
}

int CVsString::Find(std::u16string_view pattern, int start, bool ignoreCase, bool forward) const {
    const std::string narrow = VsWideToUtf8(pattern);
    return Find(std::string_view(narrow), start, ignoreCase, forward);
}

int CVsString::FindChars(std::u16string_view pattern, int start, bool ignoreCase, bool forward) const {
    const std::u16string wide = ToWide();
    return FindIn(std::u16string_view(wide), pattern, start, ignoreCase, forward);
}

int CVsString::FindChars(std::string_view pattern, int start, bool ignoreCase, bool forward) const {
    const std::u16string widePattern = VsUtf8ToWide(pattern);
    return FindChars(std::u16string_view(widePattern), start, ignoreCase, forward);
}

CVsString CVsString::Mid(int start, int count) const {
    const auto range = MidRange(text_.size(), start, count);
    if (!range) return {};
    return CVsString(std::string_view(text_).substr(range->start, range->count));
}

CVsString CVsString::Left(int count) const { return Mid(0, std::max(count, 0)); }

CVsString CVsString::Right(int count) const {
    if (count <= 0) return {};
    if (count >= GetLength()) return *this;
    return Mid(GetLength() - count, -1);
}

CVsString CVsString::MidChars(int start, int count) const {
    const std::u16string wide = ToWide();
    const auto range = MidRange(wide.size(), start, count);
    if (!range) return {};
    return CVsString(std::u16string_view(wide).substr(range->start, range->count));
}

CVsString CVsString::LeftChars(int count) const { return MidChars(0, std::max(count, 0)); }

CVsString CVsString::RightChars(int count) const {
    const int units = GetCharCount();
    if (count <= 0) return {};
    if (count >= units) return *this;
    return MidChars(units - count, -1);
}

CVsString& CVsString::MakeUpper() {
    for (char& c : text_) c = ToUpperAscii(c);
    return *this;
}

CVsString& CVsString::MakeLower() {
    for (char& c : text_) c = ToLowerAscii(c);
    return *this;
}

CVsString& CVsString::MakeReverse() {
    auto points = CodePoints(text_);
    std::reverse(points.begin(), points.end());
    text_ = FromPoints(points.cbegin(), points.cend());
    return *this;
}

CVsString& CVsString::TrimLeft(std::string_view set, bool ignoreCase) {
    std::size_t first = 0;
    const auto inSet = [&](char c) {
        return std::any_of(set.begin(), set.end(), [&](char m) { return SameUnit(m, c, ignoreCase); });
    };
    while (first < text_.size() && inSet(text_[first])) ++first;
    text_.erase(0, first);
    return *this;
}

CVsString& CVsString::TrimRight(std::string_view set, bool ignoreCase) {
    std::size_t end = text_.size();
    const auto inSet = [&](char c) {
        return std::any_of(set.begin(), set.end(), [&](char m) { return SameUnit(m, c, ignoreCase); });
    };
    while (end > 0 && inSet(text_[end - 1])) --end;
    text_.erase(end);
    return *this;
}

CVsString& CVsString::TrimLeftChars(std::string_view set, bool ignoreCase) {
    const auto members = CodePoints(set);
    const auto points = CodePoints(text_);
    auto first = points.cbegin();
    while (first != points.cend() && InCharSet(*first, members, ignoreCase)) ++first;
    text_ = FromPoints(first, points.cend());
    return *this;
}

CVsString& CVsString::TrimRightChars(std::string_view set, bool ignoreCase) {
    const auto members = CodePoints(set);
    const auto points = CodePoints(text_);
    auto last = points.cend();
    while (last != points.cbegin() && InCharSet(*(last - 1), members, ignoreCase)) --last;
    text_ = FromPoints(points.cbegin(), last);
    return *this;
}

CVsString& CVsString::TrimLeftChars(std::u16string_view set, bool ignoreCase) {
    return TrimLeftChars(std::string_view(VsWideToUtf8(set)), ignoreCase);
}

CVsString& CVsString::TrimRightChars(std::u16string_view set, bool ignoreCase) {
    return TrimRightChars(std::string_view(VsWideToUtf8(set)), ignoreCase);
}

int CVsString::Replace(std::string_view pattern, std::string_view replacement, bool ignoreCase, int count) {
    return ReplaceIn(text_, pattern, replacement, ignoreCase, count);
}

int CVsString::Replace(std::u16string_view pattern, std::u16string_view replacement, bool ignoreCase,
                       int count) {
    const std::string narrowPattern = VsWideToUtf8(pattern);
    const std::string narrowReplacement = VsWideToUtf8(replacement);
    return Replace(std::string_view(narrowPattern), std::string_view(narrowReplacement), ignoreCase, count);
}

int CVsString::ReplaceChar(char oldChar, char newChar, bool ignoreCase, int count) {
    if (oldChar == '\0' || newChar == '\0' || oldChar == newChar) return 0;
    if (count == 0 || count < -1) return 0;
    int replaced = 0;
    for (char& c : text_) {
        if (count != -1 && replaced == count) break;
        if (SameUnit(c, oldChar, ignoreCase)) {
            c = newChar;
            ++replaced;
        }
    }
    return replaced;
}

int CVsString::ReplaceChar(char16_t oldChar, char16_t newChar, bool ignoreCase, int count) {
    if (oldChar == 0 || newChar == 0 || oldChar == newChar) return 0;
    // A character beyond ASCII is several bytes in our text, so it is replaced as a whole sequence.
    return Replace(std::u16string_view(&oldChar, 1), std::u16string_view(&newChar, 1), ignoreCase, count);
}

int CVsString::RemoveChar(char c, bool ignoreCase, int count) {
    if (c == '\0') return 0;
    return Remove(std::string_view(&c, 1), ignoreCase, count);
}

int CVsString::RemoveChar(char16_t c, bool ignoreCase, int count) {
    if (c == 0) return 0;
    return Replace(std::u16string_view(&c, 1), std::u16string_view(), ignoreCase, count);
}

int CVsString::Insert(int position, std::string_view text) {
    if (!text.empty()) {
        // Taken as unsigned, a negative position lies past the end and appends.
        const auto at = std::min(static_cast<std::size_t>(static_cast<unsigned>(position)), text_.size());
        text_.insert(at, text);
    }
    return GetLength();
}

int CVsString::Insert(int position, std::u16string_view text) {
    return Insert(position, std::string_view(VsWideToUtf8(text)));
}

int CVsString::InsertChars(int position, std::string_view text) {
    const auto units = static_cast<std::size_t>(static_cast<unsigned>(position));
    return Insert(static_cast<int>(Utf8OffsetOfUnits(text_, units)), text);
}

int CVsString::InsertChars(int position, std::u16string_view text) {
    return InsertChars(position, std::string_view(VsWideToUtf8(text)));
}

int CVsString::Delete(int position, int count) {
    const auto at = static_cast<std::size_t>(std::max(position, 0));
    if (count > 0 && at < text_.size()) text_.erase(at, static_cast<std::size_t>(count));
    return GetLength();
}

int CVsString::DeleteChars(int position, int count) {
    std::u16string wide = ToWide();
    const auto at = static_cast<std::size_t>(std::max(position, 0));
    if (count > 0 && at < wide.size()) {
        wide.erase(at, static_cast<std::size_t>(count));
        text_ = VsWideToUtf8(wide);
    }
    return GetLength();
}

CVsString& CVsString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

CVsString& CVsString::Format(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

CVsString& CVsString::FormatV(const char* format, va_list args) {
    if (!format) return *this;
    const CLocaleScope numbersInC;
    // Measured first, then written into exactly that room.
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        text_.clear();
        return *this;
    }
    std::string result(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(needed));
    text_ = std::move(result);
    return *this;
}

CVsString& CVsString::FormatV(const char16_t* format, va_list args) {
    const std::string narrow = format ? VsWideToUtf8(format) : std::string();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The caller's wide format, converted; its arguments are those the caller checked against it.
    return FormatV(narrow.c_str(), args);
#pragma GCC diagnostic pop
}

CVsString& CVsString::FormatV(const CVsString& format, va_list args) {
    if (&format == this) return *this;
    const std::string copy = format.text_;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return FormatV(copy.c_str(), args);
#pragma GCC diagnostic pop
}

}  // namespace ringwell
