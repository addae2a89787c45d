// Which languages the phone offers at start and what choosing one stores: the language files beside the
// program, named "language_NAME.ini", each offered as NAME after English.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ringwell {

inline constexpr std::string_view kLanguageSettingKey = "language:ini_file";
inline constexpr std::string_view kBuiltInLanguage = "English";

// The languages of the files in `folder`, without "language_" and ".ini", in name order.
[[nodiscard]] std::vector<std::string> ListLanguageNames(const std::filesystem::path& folder);
// What the language setting holds for a choice: "default" for English, else the file's name.
[[nodiscard]] std::string LanguageFileFor(std::string_view choice);
// The question is asked when no language was ever chosen, or when the user asked for it.
[[nodiscard]] bool ShouldAskForLanguage(std::string_view chosen, bool asked);

}  // namespace ringwell
