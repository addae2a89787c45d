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
    if (argument.empty()) return std::string(kForwardPrefix);
    if (!IsAcceptableForwardedArgument(argument)) return {};
    std::string text(kForwardPrefix);
    text.append(argument);
    return text;
}

std::optional<std::string> ParseForwardedCommandLine(std::string_view received) {
    if (!received.starts_with(kForwardPrefix)) return std::nullopt;
    const std::string_view argument = received.substr(kForwardPrefix.size());
    if (!argument.empty() && !IsAcceptableForwardedArgument(argument)) return std::nullopt;
    return std::string(argument);
}

}  // namespace ringwell
