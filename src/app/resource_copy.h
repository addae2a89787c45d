// Copies of the INI texts built into the program, for callers that keep or change them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ringwell {

// The built-in INI text of that file name as a private copy; nothing when there is none or it is empty.
[[nodiscard]] std::optional<std::string> LoadResourceCopy(std::string_view name);

}  // namespace ringwell
