// Conversion between the UTF-8 bytes of our strings and the UTF-16 "wide" text that some interfaces and
// stored formats use, with surrogate pairs for characters beyond the basic plane.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ringwell {

// What is put in place of bytes that are not UTF-8 and of unpaired surrogates.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character decoded from the front of a UTF-8 text: its code point and how many bytes it took. A byte
// that does not start a well-formed sequence (stray continuation, overlong form, encoded surrogate, value
// past U+10FFFF, or a sequence cut short) decodes as the replacement character and takes one byte, so
// that a walk over any text always advances.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
[[nodiscard]] Utf8Step DecodeUtf8(std::string_view text);

// Appends the UTF-8 form of one code point; surrogates and values past U+10FFFF become the replacement
// character.
void AppendUtf8(std::string& out, char32_t codePoint);

// Appends the UTF-16 form of one code point: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t codePoint);

// UTF-16 units that a code point takes: 1 or 2.
[[nodiscard]] constexpr std::size_t Utf16Units(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

[[nodiscard]] std::u16string VsUtf8ToWide(std::string_view text);
[[nodiscard]] std::string VsWideToUtf8(std::u16string_view text);

// Number of UTF-16 units of the text's wide form, counted without building it.
[[nodiscard]] std::size_t Utf16Length(std::string_view text);

// Byte offset in the UTF-8 text at which the given count of UTF-16 units has been passed, never splitting a
// character: a count that ends inside a surrogate pair stops before that character. A count past the end
// gives the text's length.
[[nodiscard]] std::size_t Utf8OffsetOfUnits(std::string_view text, std::size_t units);

}  // namespace ringwell
