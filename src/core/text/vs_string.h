// The phone's one text type: UTF-8 bytes with the editing, searching and formatting operations that the
// rest of the program is written against. Storage is a std::string; positions and counts are bytes unless
// an operation's name ends in "Chars", where they count UTF-16 units. Copies are plain value copies.
#pragma once

#include <concepts>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/guid.h"

namespace ringwell {

// Values that turn into text when a string is built from them, appended or compared with one: integers
// as their decimal text, floating-point values as "%f" writes them, booleans as "true"/"false", a narrow
// or wide character as a one-character text. Each is matched exactly, so a pointer never becomes a bool.
template <typename T>
concept VsNumber =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
    !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t>;
template <typename T>
concept VsTextScalar = VsNumber<T> || std::floating_point<T> || std::same_as<T, bool> ||
    std::same_as<T, char> || std::same_as<T, char16_t>;

class CVsString {
  public:
    // A writable reference to one byte, as `GetPointerAt` gives it: storing NUL is ignored, so the length
    // never changes through it, and a reference past the end designates nothing.
    class CharRef {
      public:
        CharRef& operator=(char c) {
            if (c != '\0' && target_ != nullptr) *target_ = c;
            return *this;
        }
        operator char() const { return target_ != nullptr ? *target_ : '\0'; }  // NOLINT

      private:
        friend class CVsString;
        explicit CharRef(char* target) : target_(target) {}
        char* target_;
    };

    CVsString() = default;
    CVsString(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): no text
    CVsString(const char* text) {
        Assign(text);
    }  // NOLINT(google-explicit-constructor): texts convert freely
    CVsString(std::string_view text) : text_(text) {}        // NOLINT(google-explicit-constructor)
    CVsString(std::string text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    CVsString(const char16_t* text);                         // NOLINT(google-explicit-constructor): wide text
    CVsString(std::u16string_view text);                     // NOLINT(google-explicit-constructor)
    // `count` copies of a character; empty when the count is below 1 or the character is NUL.
    CVsString(char c, int count);
    CVsString(char16_t c, int count);
    // The text cut to at most `count` bytes; a count below 1 gives the empty string.
    CVsString(const char* text, int count);
    CVsString(const char16_t* text, int count);
    explicit CVsString(char c) : CVsString(c, 1) {}
    explicit CVsString(char16_t c) : CVsString(c, 1) {}
    explicit CVsString(const Guid& guid) { AssignGuid(guid); }
    template <VsTextScalar T>
    requires(!std::same_as<T, char> && !std::same_as<T, char16_t>) explicit CVsString(T value) {
        Append(value);
    }

    // Numbers become their decimal text; a double is written as "%f" writes it, booleans as "true"/"false".
    static CVsString FromInt(std::int64_t value);
    static CVsString FromUInt(std::uint64_t value);
    static CVsString FromDouble(double value);
    static CVsString FromBool(bool value);

    // A null text leaves the string as it is; an empty one clears it.
    CVsString& Assign(const char* text);
    CVsString& AssignWide(const char16_t* text);
    CVsString& AssignWide(std::u16string_view text);
    // The braced upper-case text of the identifier.
    CVsString& AssignGuid(const Guid& guid);
    void Release() { text_.clear(); }
    // Copies never share storage, so every string already owns its bytes; kept for callers that make sure
    // of that before writing in place or handing a string to another thread.
    void MakeUnique() {}

    // A single character gives a one-character text, NUL the empty string; a number its text.
    template <VsTextScalar T>
    CVsString& operator=(T value) {
        text_.clear();
        Append(value);
        return *this;
    }

    [[nodiscard]] int GetLength() const { return static_cast<int>(text_.size()); }
    [[nodiscard]] bool IsEmpty() const { return text_.empty(); }
    [[nodiscard]] const char* c_str() const { return text_.c_str(); }
    [[nodiscard]] std::string_view view() const { return text_; }
    [[nodiscard]] const std::string& str() const { return text_; }
    [[nodiscard]] std::string& str() { return text_; }
    operator std::string_view() const { return text_; }  // NOLINT(google-explicit-constructor)

    // The UTF-16 form of the text, with surrogate pairs beyond the basic plane. It is a new value each
    // time: keep it for as long as a pointer into it is used.
    [[nodiscard]] std::u16string ToWide() const;
    // Number of UTF-16 units of the text.
    [[nodiscard]] int GetCharCount() const;
    // Bytes the string can hold without growing, terminator included; 0 when empty.
    [[nodiscard]] int GetCapacity() const;
    void Reserve(int length);

    // The byte at an index, 0 at or past the end; a negative index counts as 0.
    [[nodiscard]] char GetAt(int index) const;
    // The UTF-16 unit at a unit index, 0 at or past the end; a negative index counts as 0.
    [[nodiscard]] char16_t GetCharAt(int index) const;
    // A reference to the byte at an index (negative counts as 0); past the end it designates nothing.
    [[nodiscard]] CharRef GetPointerAt(int index);
    // Stores a byte at an index; nothing for NUL or an index past the end.
    void SetAt(int index, char c) { GetPointerAt(index) = c; }
    // Replaces the UTF-16 unit at a unit index; nothing for NUL or an index past the end.
    void SetCharAt(int index, char16_t c);

    // Direct writing: `GetBuffer` makes room for n bytes and returns the characters; after writing,
    // `ReleaseBuffer` sets the length to n, or up to the first NUL when n is negative. For n below 1
    // `GetBuffer` returns an empty text that must not be written.
    [[nodiscard]] char* GetBuffer(int length);
    [[nodiscard]] char* GetBufferSetLength(int length);
    void ReleaseBuffer(int length = -1);
    // Cuts the text to n bytes; a negative n keeps the current length.
    void SetLength(int length);
    // Keeps the first n UTF-16 units, never splitting a character.
    void TruncateChars(int count);

    // 0 when equal, else negative or positive as strcmp; ignoring ASCII case when asked. A null text
    // compares as the empty one; a value compares as its text.
    [[nodiscard]] int Compare(std::string_view other, bool ignoreCase = false) const;
    [[nodiscard]] int Compare(const char* other, bool ignoreCase = false) const {
        return Compare(std::string_view(other != nullptr ? other : ""), ignoreCase);
    }
    [[nodiscard]] int Compare(std::u16string_view other, bool ignoreCase = false) const;
    [[nodiscard]] int Compare(const Guid& other, bool ignoreCase = false) const {
        return Compare(CVsString(other).view(), ignoreCase);
    }
    template <VsTextScalar T>
    [[nodiscard]] int Compare(T other, bool ignoreCase = false) const {
        CVsString text;
        text.Append(other);
        return Compare(text.view(), ignoreCase);
    }
    // As strncmp (or without case): only the first `count` bytes of each side take part.
    [[nodiscard]] int CompareN(std::string_view other, int count, bool ignoreCase = false) const;
    [[nodiscard]] bool EqualsNoCase(std::string_view other) const { return Compare(other, true) == 0; }

    // Byte index of the pattern, -1 when absent. A start of -2 means from the beginning when searching
    // forward and from the end when searching backward; any other negative start finds nothing. Searching
    // backward finds the last match that begins at or before the start.
    [[nodiscard]] int Find(std::string_view pattern, int start = 0, bool ignoreCase = false,
                           bool forward = true) const;
    [[nodiscard]] int Find(char c, int start = 0, bool ignoreCase = false, bool forward = true) const {
        return Find(std::string_view(&c, c != '\0' ? 1 : 0), start, ignoreCase, forward);
    }
    [[nodiscard]] int Find(std::u16string_view pattern, int start = 0, bool ignoreCase = false,
                           bool forward = true) const;
    // The same rules over UTF-16 units, giving a unit index.
    [[nodiscard]] int FindChars(std::u16string_view pattern, int start = 0, bool ignoreCase = false,
                                bool forward = true) const;
    [[nodiscard]] int FindChars(std::string_view pattern, int start = 0, bool ignoreCase = false,
                                bool forward = true) const;

    // Copies of a part; out-of-range positions give empty strings, never a fault.
    [[nodiscard]] CVsString Mid(int start, int count = -1) const;
    [[nodiscard]] CVsString Left(int count) const;
    [[nodiscard]] CVsString Right(int count) const;
    [[nodiscard]] CVsString MidChars(int start, int count = -1) const;
    [[nodiscard]] CVsString LeftChars(int count) const;
    [[nodiscard]] CVsString RightChars(int count) const;

    CVsString& MakeUpper();
    CVsString& MakeLower();
    // Reverses the order of the characters (not of the bytes, so UTF-8 text stays whole).
    CVsString& MakeReverse();

    // Removes leading or trailing bytes that belong to the set.
    CVsString& TrimLeft(std::string_view set = " \t\r\n", bool ignoreCase = false);
    CVsString& TrimRight(std::string_view set = " \t\r\n", bool ignoreCase = false);
    CVsString& TrimLeft(char c, bool ignoreCase = false) {
        return TrimLeft(std::string_view(&c, 1), ignoreCase);
    }
    CVsString& TrimRight(char c, bool ignoreCase = false) {
        return TrimRight(std::string_view(&c, 1), ignoreCase);
    }
    CVsString& Trim(std::string_view set = " \t\r\n") { return TrimRight(set).TrimLeft(set); }
    // The same by characters: a character is removed when it is one of the set's characters.
    CVsString& TrimLeftChars(std::u16string_view set, bool ignoreCase = false);
    CVsString& TrimRightChars(std::u16string_view set, bool ignoreCase = false);
    CVsString& TrimLeftChars(std::string_view set, bool ignoreCase = false);
    CVsString& TrimRightChars(std::string_view set, bool ignoreCase = false);

    // Replaces at most `count` occurrences (-1: all) and returns how many were replaced. A count of 0 or
    // below -1, an empty pattern or an empty string replace nothing.
    int Replace(std::string_view pattern, std::string_view replacement, bool ignoreCase = false,
                int count = -1);
    int Replace(std::u16string_view pattern, std::u16string_view replacement, bool ignoreCase = false,
                int count = -1);
    int Remove(std::string_view pattern, bool ignoreCase = false, int count = -1) {
        return Replace(pattern, {}, ignoreCase, count);
    }
    // Single characters: nothing when either is NUL or they are the same.
    int ReplaceChar(char oldChar, char newChar, bool ignoreCase = false, int count = -1);
    int ReplaceChar(char16_t oldChar, char16_t newChar, bool ignoreCase = false, int count = -1);
    int RemoveChar(char c, bool ignoreCase = false, int count = -1);
    int RemoveChar(char16_t c, bool ignoreCase = false, int count = -1);

    // Inserts at a byte position, clamped to the length (a negative one appends); returns the new length.
    int Insert(int position, std::string_view text);
    int Insert(int position, const char* text) {
        return Insert(position, std::string_view(text ? text : ""));
    }
    int Insert(int position, char c) { return Insert(position, std::string_view(&c, c != '\0' ? 1 : 0)); }
    int Insert(int position, std::u16string_view text);
    int Insert(int position, char16_t c) { return Insert(position, std::u16string_view(&c, c != 0 ? 1 : 0)); }
    // The same at a position counted in UTF-16 units; a position inside a character inserts before it.
    int InsertChars(int position, std::string_view text);
    int InsertChars(int position, std::u16string_view text);
    // Removes `count` bytes from a position and returns the new length; a position past the end changes
    // nothing.
    int Delete(int position, int count = 1);
    // Removes `count` UTF-16 units from a position and returns the new length in bytes.
    int DeleteChars(int position, int count = 1);

    // printf-style formatting into the string, sized exactly, in the "C" locale; the result is never cut
    // short. A null narrow format changes nothing; a null wide format empties the string.
    CVsString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CVsString& Format(const char16_t* format, ...);
    CVsString& FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    CVsString& FormatV(const char16_t* format, va_list args);
    // Formatting with this very string as the format does nothing.
    CVsString& FormatV(const CVsString& format, va_list args);

    CVsString& operator+=(std::string_view text) {
        text_ += text;
        return *this;
    }
    CVsString& operator+=(const CVsString& text) {
        text_ += text.text_;
        return *this;
    }
    CVsString& operator+=(const std::string& text) {
        text_ += text;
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
    CVsString& operator+=(const char16_t* text);
    CVsString& operator+=(std::u16string_view text);
    CVsString& operator+=(const Guid& guid) { return *this += CVsString(guid); }
    template <VsTextScalar T>
    requires(!std::same_as<T, char>) CVsString& operator+=(T value) {
        Append(value);
        return *this;
    }

    friend CVsString operator+(CVsString left, std::string_view right) { return left += right; }
    friend CVsString operator+(std::string_view left, const CVsString& right) {
        return CVsString(left) += right;
    }
    friend CVsString operator+(CVsString left, const CVsString& right) { return left += right; }
    friend CVsString operator+(CVsString left, const std::string& right) { return left += right; }
    friend CVsString operator+(const std::string& left, const CVsString& right) {
        return CVsString(left) += right;
    }
    friend CVsString operator+(CVsString left, const char* right) { return left += right; }
    friend CVsString operator+(const char* left, const CVsString& right) { return CVsString(left) += right; }
    friend CVsString operator+(CVsString left, const char16_t* right) { return left += right; }
    friend CVsString operator+(const char16_t* left, const CVsString& right) {
        return CVsString(left) += right;
    }
    friend CVsString operator+(CVsString left, std::u16string_view right) { return left += right; }
    friend CVsString operator+(CVsString left, const Guid& right) { return left += right; }
    friend CVsString operator+(const Guid& left, const CVsString& right) { return CVsString(left) += right; }
    template <VsTextScalar T>
    friend CVsString operator+(CVsString left, T right) {
        return left += right;
    }
    template <VsTextScalar T>
    friend CVsString operator+(T left, const CVsString& right) {
        CVsString text;
        text.Append(left);
        return text += right;
    }

    friend bool operator==(const CVsString& a, const CVsString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CVsString& a, std::string_view b) { return a.text_ == b; }
    friend bool operator==(const CVsString& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const CVsString& a, const char* b) {
        return a.text_ == std::string_view(b ? b : "");
    }
    friend auto operator<=>(const CVsString& a, const CVsString& b) { return a.text_ <=> b.text_; }

  private:
    void Append(char c) {
        if (c != '\0') text_ += c;
    }
    void Append(char16_t c);
    void Append(bool value) { text_ += value ? "true" : "false"; }
    void Append(double value);
    void Append(float value) { Append(static_cast<double>(value)); }
    void Append(long double value) { Append(static_cast<double>(value)); }
    template <VsNumber T>
    void Append(T value) {
        text_ += std::to_string(value);
    }

    std::string text_;
};

}  // namespace ringwell

template <>
struct std::hash<ringwell::CVsString> {
    std::size_t operator()(const ringwell::CVsString& s) const noexcept {
        return std::hash<std::string>{}(s.str());
    }
};
