// Construction, assignment, reading and conversion of the phone's text type; the editing operations are
// in vs_string_edit.cpp.
#include "core/text/vs_string.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/text/ascii.h"
#include "core/text/utf.h"

namespace ringwell {

CVsString::CVsString(const char16_t* text) { AssignWide(text); }

CVsString::CVsString(std::u16string_view text) : text_(VsWideToUtf8(text)) {}

CVsString::CVsString(char c, int count) {
    if (c != '\0' && count > 0) text_.assign(static_cast<std::size_t>(count), c);
}

CVsString::CVsString(char16_t c, int count) {
    if (c == 0 || count < 1) return;
    const std::string one = VsWideToUtf8(std::u16string_view(&c, 1));
    text_.reserve(one.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) text_ += one;
}

CVsString::CVsString(const char* text, int count) {
    // Never looks further than `count` bytes, so the text need not be terminated within them.
    if (text != nullptr && count > 0) text_.assign(text, strnlen(text, static_cast<std::size_t>(count)));
}

CVsString::CVsString(const char16_t* text, int count) {
    AssignWide(text);
    SetLength(std::max(count, 0));
}

CVsString CVsString::FromInt(std::int64_t value) { return CVsString(value); }
CVsString CVsString::FromUInt(std::uint64_t value) { return CVsString(value); }
CVsString CVsString::FromBool(bool value) { return CVsString(value); }
CVsString CVsString::FromDouble(double value) { return CVsString(value); }

CVsString& CVsString::Assign(const char* text) {
    if (text) text_ = text;
    return *this;
}

CVsString& CVsString::AssignWide(const char16_t* text) {
    if (text) text_ = VsWideToUtf8(text);
    return *this;
}

CVsString& CVsString::AssignWide(std::u16string_view text) {
    text_ = VsWideToUtf8(text);
    return *this;
}

CVsString& CVsString::AssignGuid(const Guid& guid) {
    text_ = GuidToString(guid);
    return *this;
}

void CVsString::Append(char16_t c) {
    if (c != 0) text_ += VsWideToUtf8(std::u16string_view(&c, 1));
}

void CVsString::Append(double value) {
    // As "%f" writes it, but never with the user's decimal comma.
    char digits[400];  // the largest double has 309 integer digits, then the point and six decimals
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    text_.append(digits, result.ptr);
}

std::u16string CVsString::ToWide() const { return VsUtf8ToWide(text_); }

int CVsString::GetCharCount() const { return static_cast<int>(Utf16Length(text_)); }

int CVsString::GetCapacity() const { return text_.empty() ? 0 : static_cast<int>(text_.capacity() + 1); }

void CVsString::Reserve(int length) {
    if (length > 0) text_.reserve(static_cast<std::size_t>(length));
}

char CVsString::GetAt(int index) const {
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    return at < text_.size() ? text_[at] : '\0';
}

char16_t CVsString::GetCharAt(int index) const {
    const auto wide = ToWide();
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    return at < wide.size() ? wide[at] : u'\0';
}

CVsString::CharRef CVsString::GetPointerAt(int index) {
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    return CharRef(at < text_.size() ? &text_[at] : nullptr);
}

void CVsString::SetCharAt(int index, char16_t c) {
    if (c == 0) return;
    auto wide = ToWide();
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    if (at >= wide.size()) return;
    wide[at] = c;
    text_ = VsWideToUtf8(wide);
}

char* CVsString::GetBuffer(int length) {
    if (length < 1) {
        thread_local char empty = '\0';
        empty = '\0';
        return &empty;
    }
    if (text_.size() < static_cast<std::size_t>(length)) text_.resize(static_cast<std::size_t>(length));
    return text_.data();
}

char* CVsString::GetBufferSetLength(int length) {
    text_.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text_.empty() ? GetBuffer(0) : text_.data();
}

void CVsString::ReleaseBuffer(int length) {
    std::size_t keep = length < 0 ? text_.size() : std::min(static_cast<std::size_t>(length), text_.size());
    // What was written ends at its first NUL, whichever length the writer gave.
    keep = std::min(keep, text_.find('\0'));
    text_.resize(keep);
}

void CVsString::SetLength(int length) {
    if (length >= 0 && static_cast<std::size_t>(length) < text_.size())
        text_.resize(static_cast<std::size_t>(length));
}

void CVsString::TruncateChars(int count) {
    text_.resize(Utf8OffsetOfUnits(text_, static_cast<std::size_t>(std::max(count, 0))));
}

int CVsString::Compare(std::string_view other, bool ignoreCase) const {
    if (!ignoreCase) {
        const int order = std::string_view(text_).compare(other);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return CompareNoCase(text_, other);
}

int CVsString::Compare(std::u16string_view other, bool ignoreCase) const {
    return Compare(std::string_view(VsWideToUtf8(other)), ignoreCase);
}

int CVsString::CompareN(std::string_view other, int count, bool ignoreCase) const {
    if (count <= 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    const std::string_view mine = std::string_view(text_).substr(0, n);
    other = other.substr(0, n);
    if (ignoreCase) return CompareNoCase(mine, other);
    const int order = mine.compare(other);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

CVsString& CVsString::operator+=(const char16_t* text) {
    if (text) text_ += VsWideToUtf8(text);
    return *this;
}

CVsString& CVsString::operator+=(std::u16string_view text) {
    text_ += VsWideToUtf8(text);
    return *this;
}

}  // namespace ringwell
