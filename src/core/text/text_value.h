// A piece of text (a setting, a header field, a typed-in port) converted to a typed value by strict
// rules: the whole text, explicit ranges, a known set of boolean words. No conversion follows the locale.
#pragma once

#include <cstdint>

#include "core/text/guid.h"
#include "core/text/vs_string.h"

namespace ringwell {

class CVsTextValue {
  public:
    CVsTextValue() = default;
    explicit CVsTextValue(const char* value) : text(value) {}
    explicit CVsTextValue(CVsString value) : text(std::move(value)) {}

    // Each conversion answers true on success and writes its output only then, unless stated otherwise.
    // Signed numbers: no leading white space, an optional sign, decimal or (after "0x") hexadecimal
    // digits, then nothing but white space.
    bool ToChar(std::int8_t& out) const;
    bool ToShort(std::int16_t& out) const;
    bool ToInt(std::int32_t& out) const;
    // Unsigned numbers: leading white space is skipped, no sign is accepted; an empty text gives 0.
    bool ToUChar(std::uint8_t& out) const;
    bool ToUShort(std::uint16_t& out) const;
    bool ToUInt(std::uint32_t& out) const;
    // Decimal digits up to white space (after which anything may follow unless strict). The output is 0
    // on failure, and a value that does not fit in 64 bits fails.
    bool ToUInt64(std::uint64_t& out) const;
    // Read as atof reads, in the "C" locale: the longest number at the front, 0 when there is none.
    // Always succeeds.
    bool ToFloat(float& out) const;
    bool ToDouble(double& out) const;
    // "t", "true", "yes", "oui" and "f", "false", "no", "non" without case, else a signed number
    // (non-zero is true).
    bool ToBool(bool& out) const;
    // Braces and dashes optional: 8, 4 and 4 hexadecimal digits, then eight pairs. On failure the output
    // is all zeros.
    bool ToGuid(Guid& out) const;

    CVsString text;
    // Trailing white space after a number is an error, and `ToUInt64` fails at white space.
    bool strict = false;
    // 0: decimal, or hexadecimal after "0x"; 10 or 16 force that radix.
    unsigned radix = 0;

  private:
    bool ParseSigned(std::int64_t smallest, std::int64_t largest, std::int64_t& out) const;
    bool ParseUnsigned(std::uint64_t largest, std::uint64_t& out) const;
    bool ParseDigits(std::size_t position, std::uint64_t& out) const;
};

}  // namespace ringwell
