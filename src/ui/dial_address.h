// Turns what the user typed, or an argument handed to the phone, into the address that a call goes to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ringwell {

// A number (digits with "+", "*" and "#", written with any spaces, hyphens, dots and brackets) becomes
// "sip:NUMBER@domain" without those separators; a bare name becomes "sip:NAME@domain"; "name@host" and
// "sip:" addresses go as they are. Nothing for an empty text, or for a number or name when the account
// has no domain to put after it.
[[nodiscard]] std::optional<std::string> FormDialAddress(std::string_view typed, std::string_view domain);

// True for text that the dial rules take as a telephone number.
[[nodiscard]] bool IsDialNumber(std::string_view text);

// The digit of the dial pad key that carries the letter, as on a telephone: ABC 2, DEF 3, GHI 4, JKL 5,
// MNO 6, PQRS 7, TUV 8, WXYZ 9, in either case. Nothing for any other character.
[[nodiscard]] std::optional<char> KeypadDigitOfLetter(char c);

}  // namespace ringwell
