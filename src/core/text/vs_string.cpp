#include "core/text/vs_string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/text/ascii.h"

namespace ringwell {

CVsString::CVsString(char c, int count) {
    if (c != '\0' && count > 0) text_.assign(static_cast<std::size_t>(count), c);
}

CVsString CVsString::FromInt(std::int64_t value) { return CVsString(std::to_string(value)); }
CVsString CVsString::FromUInt(std::uint64_t value) { return CVsString(std::to_string(value)); }
CVsString CVsString::FromBool(bool value) { return CVsString(value ? "true" : "false"); }
CVsString CVsString::FromDouble(double value) {
    CVsString text;
    text.Format("%f", value);
    return text;
}

CVsString& CVsString::Assign(const char* text) {
    if (text) text_ = text;
    return *this;
}

char CVsString::GetAt(int index) const {
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    return at < text_.size() ? text_[at] : '\0';
}

void CVsString::SetLength(int length) {
    if (length >= 0 && static_cast<std::size_t>(length) < text_.size()) text_.resize(static_cast<std::size_t>(length));
}

int CVsString::Compare(std::string_view other, bool ignoreCase) const {
    if (!ignoreCase) {
        const int order = std::string_view(text_).compare(other);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return CompareNoCase(text_, other);
}

int CVsString::Find(std::string_view pattern, int start, bool ignoreCase, bool forward) const {
    const int length = GetLength();
    if (pattern.empty() || text_.empty()) return -1;
    if (start == -2) {
        start = forward ? 0 : length;
    } else if (start < 0) {
        return -1;
    }
    start = std::min(start, length);
    const int patternLength = static_cast<int>(pattern.size());
    const auto matchesAt = [&](int at) {
        const std::string_view candidate(text_.data() + at, pattern.size());
        return ignoreCase ? ringwell::EqualsNoCase(candidate, pattern) : candidate == pattern;
    };
    if (forward) {
        for (int at = start; at + patternLength <= length; ++at) {
            if (matchesAt(at)) return at;
        }
    } else {
        for (int at = std::min(start, length - patternLength); at >= 0; --at) {
            if (matchesAt(at)) return at;
        }
    }
    return -1;
}

CVsString CVsString::Mid(int start, int count) const {
    start = std::max(start, 0);
    if ((count < 0 && count != -1) || count == 0 || start >= GetLength()) return {};
    const auto from = static_cast<std::size_t>(start);
    return CVsString(text_.substr(from, count == -1 ? std::string::npos : static_cast<std::size_t>(count)));
}

CVsString CVsString::Left(int count) const { return Mid(0, std::max(count, 0)); }

CVsString CVsString::Right(int count) const {
    if (count <= 0) return {};
    if (count >= GetLength()) return *this;
    return Mid(GetLength() - count, -1);
}

CVsString& CVsString::MakeUpper() {
    for (char& c : text_) c = ToUpperAscii(c);
    return *this;
}

CVsString& CVsString::MakeLower() {
    for (char& c : text_) c = ToLowerAscii(c);
    return *this;
}

CVsString& CVsString::TrimLeft(std::string_view set) {
    text_.erase(0, std::min(text_.find_first_not_of(set), text_.size()));
    return *this;
}

CVsString& CVsString::TrimRight(std::string_view set) {
    const auto last = text_.find_last_not_of(set);
    text_.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CVsString::Replace(std::string_view pattern, std::string_view replacement, bool ignoreCase, int count) {
    if (count == 0 || count < -1 || pattern.empty() || text_.empty()) return 0;
    std::string result;
    int replaced = 0;
    std::size_t at = 0;
    while (at < text_.size()) {
        const std::string_view rest = std::string_view(text_).substr(at);
        const bool limitLeft = count == -1 || replaced < count;
        if (limitLeft && rest.size() >= pattern.size() &&
            (ignoreCase ? ringwell::EqualsNoCase(rest.substr(0, pattern.size()), pattern) : rest.starts_with(pattern))) {
            result += replacement;
            at += pattern.size();
            ++replaced;
        } else {
            result += text_[at++];
        }
    }
    if (replaced > 0) text_ = std::move(result);
    return replaced;
}

CVsString& CVsString::Format(const char* format, ...) {
    if (!format) return *this;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        va_end(args);
        text_.clear();
        return *this;
    }
    std::string result(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    va_end(args);
    result.resize(static_cast<std::size_t>(needed));
    text_ = std::move(result);
    return *this;
}

}  // namespace ringwell
