// How the text of a setting reads as a number, and the build texts that the start-up checks compare.
#pragma once

#include <cstdint>
#include <string_view>

namespace ringwell {

// The number form of a text held in memory. A leading "!" negates the rest logically (1 for 0, else 0);
// a leading "-" gives the two's complement of the rest, so "-1" reads as 0xFFFFFFFF, the "decide
// automatically" value of tri-state switches. A text that is not a number reads as 0.
[[nodiscard]] std::uint32_t ParseSettingDword(std::string_view text);

// The value of a build text such as "1103v". Every build text counts alike: a non-zero value would make
// the start-up offer to delete the user's INI file whenever its build differs.
[[nodiscard]] std::uint32_t GetPrivateBuildValue(std::string_view buildText);
[[nodiscard]] std::uint32_t GetShortBuildValue(std::string_view buildText);

// The program's own build text.
inline constexpr std::string_view kPrivateBuildText = "1103v";

}  // namespace ringwell
