#include "core/text/text_utilities.h"

#include <string.h>

#include <algorithm>
#include <limits>

#include "core/text/ascii.h"
#include "core/text/utf.h"

namespace ringwell {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename Number>
bool HexToNumber(std::string_view text, Number* output) {
    if (output == nullptr) return true;
    std::uint8_t bytes[sizeof(Number)] = {};
    const bool ok = VsHexToBytes(text, std::span<std::uint8_t>(bytes));
    Number value = 0;
    for (std::size_t i = sizeof(Number); i-- > 0;) value = static_cast<Number>((value << 8) | bytes[i]);
    *output = value;
    return ok;
}

}  // namespace

CVsString VsLoadResourceString(const IVsTextSource* module, std::uint32_t id, bool* found) {
    if (found) *found = false;
    if (module == nullptr) return {};
    if (auto text = module->LoadResourceText(id); text && !text->IsEmpty()) {
        if (found) *found = true;
        return std::move(*text);
    }
    for (const VsMessageText& entry : module->GetTextTable()) {
        if (entry.id == 0) break;
        if (entry.id == id) {
            if (found) *found = true;
            return CVsString(entry.text);
        }
    }
    return {};
}

CVsString VsGetSystemErrorText(int code) {
    // The description, unlike strerror's text, does not follow the locale; a number the system has no
    // name for has none.
    const char* text = ::strerrordesc_np(code);
    return text ? CVsString(text) : CVsString();
}

bool VsHexToBytes(std::string_view text, std::span<std::uint8_t> output) {
    std::fill(output.begin(), output.end(), std::uint8_t{0});
    const std::size_t digits = 2 * output.size();
    text = text.substr(0, digits);
    // The text's last digit is the lowest half of the first byte; missing leading digits are zeros.
    const std::size_t padding = digits - text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int value = HexDigit(text[i]);
        if (value < 0) {
            std::fill(output.begin(), output.end(), std::uint8_t{0});
            return false;
        }
        const std::size_t digit = padding + i;
        std::uint8_t& byte = output[output.size() - 1 - digit / 2];
        byte = static_cast<std::uint8_t>(byte | (digit % 2 == 0 ? value << 4 : value));
    }
    return true;
}

bool VsHexToBytes(std::u16string_view text, std::span<std::uint8_t> output) {
    return VsHexToBytes(std::string_view(VsWideToUtf8(text)), output);
}

bool VsHexToBytes(std::string_view text, std::uint8_t* output) { return HexToNumber(text, output); }
bool VsHexToBytes(std::string_view text, std::uint16_t* output) { return HexToNumber(text, output); }
bool VsHexToBytes(std::string_view text, std::uint32_t* output) { return HexToNumber(text, output); }
bool VsHexToBytes(std::u16string_view text, std::uint8_t* output) {
    return HexToNumber(std::string_view(VsWideToUtf8(text)), output);
}
bool VsHexToBytes(std::u16string_view text, std::uint16_t* output) {
    return HexToNumber(std::string_view(VsWideToUtf8(text)), output);
}
bool VsHexToBytes(std::u16string_view text, std::uint32_t* output) {
    return HexToNumber(std::string_view(VsWideToUtf8(text)), output);
}

std::int64_t VsLeadingInteger(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsSpaceAscii(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    std::int64_t value = 0;
    for (; at < text.size() && IsDigitAscii(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) break;
    }
    return negative ? -value : value;
}

}  // namespace ringwell
