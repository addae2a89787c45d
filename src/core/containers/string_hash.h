// The hashes of text keys: exact, and without regard to ASCII letter case for maps whose owner asks for
// that. Both are 32-bit and depend on nothing but the bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace ringwell {

// h starts as the first byte shifted left by 7; each byte then gives h = h × 1000003 XOR byte, bytes
// taken as signed 8-bit values; the length is XORed in last. The empty text hashes to 0, and the result
// is never 0xFFFFFFFF (that becomes 0xFFFFFFFE).
[[nodiscard]] std::uint32_t HashString(std::string_view text);
// As HashString with every byte upper-cased first, so "Via" and "VIA" hash alike.
[[nodiscard]] std::uint32_t HashStringNoCase(std::string_view text);

}  // namespace ringwell
