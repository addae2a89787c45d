// Packing of 1- to 13-bit parameter fields into a byte string, most significant bit first, and unpacking
// them again by walking the same bytes backwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

// Bits not yet written, right-aligned in pending; count is 0 to 8 between calls.
struct BitFieldWriter {
    std::uint16_t pending = 0;
    std::uint16_t count = 0;
};

// Bits fetched but not yet handed out, right-aligned in leftover; count is 0 to 8.
struct BitFieldReader {
    std::uint8_t leftover = 0;
    std::uint8_t count = 0;
};

// Appends the low width bits of value. Returns position, or position + 1 when a byte was stored there.
// The caller keeps value within width bits and count + width within 16. A byte that would fall outside out
// is not stored (the position still advances, so the caller can see the overrun).
std::ptrdiff_t WriteBitField(std::span<std::uint8_t> out, std::ptrdiff_t position, std::uint16_t value,
                             BitFieldWriter& writer, unsigned width);

// Takes the next field of width bits from the end of the string; position starts at its last byte. Returns
// position, or position - 1 when a byte was fetched. The caller keeps width at most count + 8 and, when a
// byte is fetched, at least count. A position outside in reads as a zero byte.
std::ptrdiff_t ReadBitFieldBackward(std::span<const std::uint8_t> in, std::ptrdiff_t position,
                                    std::uint16_t& field, BitFieldReader& reader, unsigned width);

}  // namespace ringwell
