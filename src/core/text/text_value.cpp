#include "core/text/text_value.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/text/ascii.h"
#include "core/text/c_locale.h"

namespace ringwell {

namespace {

int DigitValue(char c, unsigned radix) {
    if (IsDigitAscii(c)) return c - '0';
    if (radix == 16) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

// The longest decimal text of a 32-bit value has ten significant digits, the hexadecimal one eight.
constexpr int kMaxDecimalDigits = 10;
constexpr int kMaxHexDigits = 8;

}  // namespace

// From `position` on: the radix (and a "0x" to skip), the digits up to white space or the end, then
// nothing but white space (not even that when strict).
bool CVsTextValue::ParseDigits(std::size_t position, std::uint64_t& out) const {
    const std::string_view s = text.view();
    unsigned base = radix;
    if (base == 0) {
        // The "0x" is looked for at the start of the whole text, not after a sign or blanks.
        const bool hexPrefix = s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        if (hexPrefix && s.size() - position >= 3) {
            base = 16;
            position += 2;
        } else {
            base = 10;
        }
    }
    const int maxDigits = base == 16 ? kMaxHexDigits : kMaxDecimalDigits;
    std::uint64_t value = 0;
    int significant = 0;
    for (; position < s.size() && !IsSpaceAscii(s[position]); ++position) {
        const int digit = DigitValue(s[position], base);
        if (digit < 0) return false;
        if (value > 0 || digit > 0) {
            if (++significant > maxDigits) return false;
        }
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    if (position < s.size() && strict) return false;
    for (; position < s.size(); ++position) {
        if (!IsSpaceAscii(s[position])) return false;
    }
    out = value;
    return true;
}

bool CVsTextValue::ParseSigned(std::int64_t smallest, std::int64_t largest, std::int64_t& out) const {
    const std::string_view s = text.view();
    if (s.empty()) return false;
    std::size_t position = 0;
    bool negative = false;
    if (!IsDigitAscii(s[0]) && !(radix == 16 && IsHexDigitAscii(s[0]))) {
        if (s[0] != '-' && s[0] != '+') return false;
        if (s.size() < 2 || !IsDigitAscii(s[1])) return false;
        negative = s[0] == '-';
        position = 1;
    }
    std::uint64_t magnitude = 0;
    if (!ParseDigits(position, magnitude)) return false;
    if (magnitude > std::numeric_limits<std::uint32_t>::max()) return false;
    const auto value = static_cast<std::int64_t>(magnitude);
    if (negative) {
        if (value > -smallest) return false;
        out = -value;
    } else {
        if (value > largest) return false;
        out = value;
    }
    return true;
}

bool CVsTextValue::ParseUnsigned(std::uint64_t largest, std::uint64_t& out) const {
    const std::string_view s = text.view();
    std::size_t position = 0;
    while (position < s.size() && IsSpaceAscii(s[position])) ++position;
    if (strict && position > 0 && position == s.size()) return false;
    std::uint64_t value = 0;
    if (!ParseDigits(position, value)) return false;
    if (value > largest) return false;
    out = value;
    return true;
}

bool CVsTextValue::ToChar(std::int8_t& out) const {
    std::int64_t value = 0;
    if (!ParseSigned(INT8_MIN, INT8_MAX, value)) return false;
    out = static_cast<std::int8_t>(value);
    return true;
}

bool CVsTextValue::ToShort(std::int16_t& out) const {
    std::int64_t value = 0;
    if (!ParseSigned(INT16_MIN, INT16_MAX, value)) return false;
    out = static_cast<std::int16_t>(value);
    return true;
}

bool CVsTextValue::ToInt(std::int32_t& out) const {
    std::int64_t value = 0;
    if (!ParseSigned(INT32_MIN, INT32_MAX, value)) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool CVsTextValue::ToUChar(std::uint8_t& out) const {
    std::uint64_t value = 0;
    if (!ParseUnsigned(UINT8_MAX, value)) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

bool CVsTextValue::ToUShort(std::uint16_t& out) const {
    std::uint64_t value = 0;
    if (!ParseUnsigned(UINT16_MAX, value)) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool CVsTextValue::ToUInt(std::uint32_t& out) const {
    std::uint64_t value = 0;
    if (!ParseUnsigned(UINT32_MAX, value)) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool CVsTextValue::ToUInt64(std::uint64_t& out) const {
    out = 0;
    std::uint64_t value = 0;
    for (const char c : text.view()) {
        if (IsSpaceAscii(c)) {
            if (strict) return false;
            break;
        }
        if (!IsDigitAscii(c)) return false;
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<unsigned>(c - '0'), &value)) {
            return false;
        }
    }
    out = value;
    return true;
}

bool CVsTextValue::ToDouble(double& out) const {
    out = strtod_l(text.c_str(), nullptr, CLocale());
    return true;
}

bool CVsTextValue::ToFloat(float& out) const {
    double value = 0;
    ToDouble(value);
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::isnan(value)) {
        out = std::numeric_limits<float>::quiet_NaN();
    } else if (std::fabs(value) > kLargest) {
        out = std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
    } else {
        out = static_cast<float>(value);
    }
    return true;
}

bool CVsTextValue::ToBool(bool& out) const {
    CVsString word = text;
    word.Trim(" \n\t");
    for (const char* yes : {"t", "true", "yes", "oui"}) {
        if (word.EqualsNoCase(yes)) {
            out = true;
            return true;
        }
    }
    for (const char* no : {"f", "false", "no", "non"}) {
        if (word.EqualsNoCase(no)) {
            out = false;
            return true;
        }
    }
    std::int64_t value = 0;
    if (!ParseSigned(INT32_MIN, INT32_MAX, value)) return false;
    out = value != 0;
    return true;
}

bool CVsTextValue::ToGuid(Guid& out) const {
    const std::string_view s = text.view();
    std::size_t at = 0;
    // A group of `digits` hexadecimal digits, most significant first.
    const auto group = [&](int digits, std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < digits; ++i, ++at) {
            if (at >= s.size()) return false;
            const int digit = DigitValue(s[at], 16);
            if (digit < 0) return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    };
    const auto optionalDash = [&] {
        if (at < s.size() && s[at] == '-') ++at;
    };

    out = Guid{};
    if (at < s.size() && s[at] == '{') ++at;
    std::uint32_t data1 = 0;
    std::uint32_t data2 = 0;
    std::uint32_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    if (!group(8, data1)) return false;
    optionalDash();
    if (!group(4, data2)) return false;
    optionalDash();
    if (!group(4, data3)) return false;
    optionalDash();
    for (std::size_t i = 0; i < data4.size(); ++i) {
        if (i == 2) optionalDash();
        std::uint32_t pair = 0;
        if (!group(2, pair)) return false;
        data4[i] = static_cast<std::uint8_t>(pair);
    }
    out =
        Guid::FromFields(data1, static_cast<std::uint16_t>(data2), static_cast<std::uint16_t>(data3), data4);
    return true;
}

}  // namespace ringwell
