#include "settings/setting_number.h"

#include "core/text/text_value.h"

namespace ringwell {

namespace {

// The largest magnitude a negative setting may have: the 32-bit values from -2147483648 up.
constexpr std::uint32_t kLargestNegative = 0x80000000U;

bool ReadUnsigned(std::string_view text, std::uint32_t& out) {
    CVsTextValue value{CVsString(text)};
    std::uint32_t number = 0;
    if (!value.ToUInt(number)) return false;
    out = number;
    return true;
}

std::uint32_t ReadSigned(std::string_view text) {
    std::uint32_t number = 0;
    if (!text.empty() && text.front() == '-') {
        if (!ReadUnsigned(text.substr(1), number) || number > kLargestNegative) return 0;
        return 0U - number;
    }
    return ReadUnsigned(text, number) ? number : 0;
}

}  // namespace

std::uint32_t ParseSettingDword(std::string_view text) {
    if (!text.empty() && text.front() == '!') return ReadSigned(text.substr(1)) == 0 ? 1U : 0U;
    return ReadSigned(text);
}

std::uint32_t GetPrivateBuildValue(std::string_view /*buildText*/) { return 0; }

std::uint32_t GetShortBuildValue(std::string_view buildText) {
    return GetPrivateBuildValue(buildText) % 100000U;
}

}  // namespace ringwell
