#include "app/forwarded_argument.h"

#include <algorithm>

namespace ringwell {

bool IsAcceptableForwardedArgument(std::string_view argument) {
    if (argument.empty() || argument.size() > kMaxForwardedArgument) return false;
    return std::none_of(argument.begin(), argument.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string FormForwardedText(std::string_view argument) {
    if (!IsAcceptableForwardedArgument(argument)) return {};
    std::string text(kForwardPrefix);
    text.append(argument);
    return text;
}

std::string ParseForwardedCommandLine(std::string_view received) {
    if (!received.starts_with(kForwardPrefix)) return {};
    const std::string_view argument = received.substr(kForwardPrefix.size());
    if (!IsAcceptableForwardedArgument(argument)) return {};
    return std::string(argument);
}

}  // namespace ringwell
