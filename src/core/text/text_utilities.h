// Small services around strings: texts by id, the system's text for an error code, and hexadecimal text
// read into bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/text/text_source.h"
#include "core/text/vs_string.h"

namespace ringwell {

// The text of an id: the module's own text when it has a non-empty one, else the first entry of the
// module's table with that id, else the empty string. `found` tells whether either gave a text. A null
// module has no texts.
[[nodiscard]] CVsString VsLoadResourceString(const IVsTextSource* module, std::uint32_t id,
                                             bool* found = nullptr);

// The system's English message for an error number (an errno value), whatever the locale; empty for a
// number it does not know.
[[nodiscard]] CVsString VsGetSystemErrorText(int code);

// The number at the front of a text, as atol reads it in the "C" locale: blanks, an optional sign, then
// decimal digits; 0 when there are none. Digits past the 32-bit range are not read further.
[[nodiscard]] std::int64_t VsLeadingInteger(std::string_view text);

// Reads a hexadecimal number of up to 2n digits into n bytes, least significant byte first. A shorter text
// counts as padded with zeros on the left; of a longer one only the first 2n characters are read. Any
// other character than a hexadecimal digit gives false and zeroes the output.
bool VsHexToBytes(std::string_view text, std::span<std::uint8_t> output);
bool VsHexToBytes(std::u16string_view text, std::span<std::uint8_t> output);
// The same into a 1-, 2- or 4-byte number; a null output gives true and reads nothing.
bool VsHexToBytes(std::string_view text, std::uint8_t* output);
bool VsHexToBytes(std::string_view text, std::uint16_t* output);
bool VsHexToBytes(std::string_view text, std::uint32_t* output);
bool VsHexToBytes(std::u16string_view text, std::uint8_t* output);
bool VsHexToBytes(std::u16string_view text, std::uint16_t* output);
bool VsHexToBytes(std::u16string_view text, std::uint32_t* output);

}  // namespace ringwell
