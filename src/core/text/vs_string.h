// The phone's one text type: UTF-8 bytes with the editing, searching and formatting operations that the
// rest of the program is written against. Storage is a std::string; positions and counts are bytes unless
// an operation's name ends in "Chars", where they count UTF-16 units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ringwell {

class CVsString {
public:
    CVsString() = default;
    CVsString(const char* text) { Assign(text); }  // NOLINT(google-explicit-constructor): texts convert freely
    CVsString(std::string_view text) : text_(text) {}  // NOLINT(google-explicit-constructor)
    CVsString(std::string text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    CVsString(char c, int count);

    // Numbers become their decimal text; a double is written as "%f" writes it, booleans as "true"/"false".
    static CVsString FromInt(std::int64_t value);
    static CVsString FromUInt(std::uint64_t value);
    static CVsString FromDouble(double value);
    static CVsString FromBool(bool value);

    // A null text leaves the string as it is; an empty one clears it.
    CVsString& Assign(const char* text);
    void Release() { text_.clear(); }

    [[nodiscard]] int GetLength() const { return static_cast<int>(text_.size()); }
    [[nodiscard]] bool IsEmpty() const { return text_.empty(); }
    [[nodiscard]] const char* c_str() const { return text_.c_str(); }
    [[nodiscard]] std::string_view view() const { return text_; }
    [[nodiscard]] const std::string& str() const { return text_; }
    [[nodiscard]] std::string& str() { return text_; }
    operator std::string_view() const { return text_; }  // NOLINT(google-explicit-constructor)

    // The byte at an index, 0 at or past the end; a negative index counts as 0.
    [[nodiscard]] char GetAt(int index) const;
    // Cuts the text to n bytes; a negative n keeps the current length.
    void SetLength(int length);

    // 0 when equal, else negative or positive as strcmp; ignoring ASCII case when asked.
    [[nodiscard]] int Compare(std::string_view other, bool ignoreCase = false) const;
    [[nodiscard]] bool EqualsNoCase(std::string_view other) const { return Compare(other, true) == 0; }

    // Byte index of the pattern, -1 when absent. A start of -2 means from the beginning when searching
    // forward and from the end when searching backward; any other negative start finds nothing.
    [[nodiscard]] int Find(std::string_view pattern, int start = 0, bool ignoreCase = false,
                           bool forward = true) const;

    // Copies of a part; out-of-range positions give empty strings, never a fault.
    [[nodiscard]] CVsString Mid(int start, int count = -1) const;
    [[nodiscard]] CVsString Left(int count) const;
    [[nodiscard]] CVsString Right(int count) const;

    CVsString& MakeUpper();
    CVsString& MakeLower();
    // Removes leading or trailing bytes that belong to the set.
    CVsString& TrimLeft(std::string_view set = " \t\r\n");
    CVsString& TrimRight(std::string_view set = " \t\r\n");
    CVsString& Trim(std::string_view set = " \t\r\n") { return TrimRight(set).TrimLeft(set); }

    // Replaces at most `count` occurrences (-1: all) and returns how many were replaced.
    int Replace(std::string_view pattern, std::string_view replacement, bool ignoreCase = false,
                int count = -1);
    int Remove(std::string_view pattern, bool ignoreCase = false, int count = -1) {
        return Replace(pattern, {}, ignoreCase, count);
    }

    // printf-style formatting; the result is never cut short.
    CVsString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CVsString& operator+=(std::string_view text) {
        text_ += text;
        return *this;
    }
    CVsString& operator+=(const CVsString& text) {
        text_ += text.text_;
        return *this;
    }
    CVsString& operator+=(const char* text) {
        if (text) text_ += text;
        return *this;
    }
    CVsString& operator+=(char c) {
        if (c != '\0') text_ += c;
        return *this;
    }

    friend CVsString operator+(CVsString left, std::string_view right) { return left += right; }
    friend CVsString operator+(std::string_view left, const CVsString& right) {
        return CVsString(left) += right;
    }
    friend CVsString operator+(CVsString left, const CVsString& right) { return left += right; }
    friend CVsString operator+(CVsString left, const char* right) { return left += right; }
    friend CVsString operator+(const char* left, const CVsString& right) {
        return CVsString(left) += right;
    }

    friend bool operator==(const CVsString& a, const CVsString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CVsString& a, std::string_view b) { return a.text_ == b; }
    friend bool operator==(const CVsString& a, const char* b) { return a.text_ == std::string_view(b ? b : ""); }
    friend auto operator<=>(const CVsString& a, const CVsString& b) { return a.text_ <=> b.text_; }

private:
    std::string text_;
};

}  // namespace ringwell

template <>
struct std::hash<ringwell::CVsString> {
    std::size_t operator()(const ringwell::CVsString& s) const noexcept { return std::hash<std::string>{}(s.str()); }
};
