// The text in which a later start asks the running phone to come forward and hands it its argument: a fixed
// prefix, then the argument, if any. The receiving side takes only a text of this form, of bounded length,
// without control bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/instance_lock.h"

namespace ringwell {

inline constexpr std::string_view kForwardPrefix = "tav685DBC1B49BF4af4BC999C3A7CD25C9B";
inline constexpr std::size_t kMaxForwardedArgument = platform::kMaxForwardedBytes - kForwardPrefix.size();

// The prefix and the argument; the prefix alone for a start without an argument. Empty when the argument
// is too long or holds control bytes, so that it is not sent.
[[nodiscard]] std::string FormForwardedText(std::string_view argument);

// The argument of a received text, empty when the later start had none. Nothing unless the text begins
// with the prefix (exactly, case and all) and what follows is empty or an acceptable argument.
[[nodiscard]] std::optional<std::string> ParseForwardedCommandLine(std::string_view received);

// Not empty, at most kMaxForwardedArgument bytes, and no byte below 0x20 or 0x7F.
[[nodiscard]] bool IsAcceptableForwardedArgument(std::string_view argument);

}  // namespace ringwell
