// Which languages the phone offers at start and what choosing one stores: the language files of the
// user's folder and of the program's, named "language_NAME.ini", each offered as NAME after English.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ringwell {

inline constexpr std::string_view kLanguageSettingKey = "language:ini_file";
inline constexpr std::string_view kBuiltInLanguage = "English";

// The languages of the files in the folders, without "language_" and ".ini": each folder's in name order,
// the folders in the order given, a name that an earlier folder has already offered left out. The settings
// load a language file from the first folder that holds it, so that is the one a choice gets.
[[nodiscard]] std::vector<std::string> ListLanguageNames(std::span<const std::filesystem::path> folders);
// What the language setting holds for a choice: "default" for English, else the file's name.
[[nodiscard]] std::string LanguageFileFor(std::string_view choice);
// The question is asked when no language was ever chosen, or when the user asked for it.
[[nodiscard]] bool ShouldAskForLanguage(std::string_view chosen, bool asked);

}  // namespace ringwell
