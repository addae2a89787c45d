#include "ui/dialogs/language_choice.h"

#include <algorithm>
#include <system_error>

namespace ringwell {
namespace {

constexpr std::string_view kPrefix = "language_";
constexpr std::string_view kSuffix = ".ini";

}  // namespace

std::vector<std::string> ListLanguageNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string file = it->path().filename().string();
        if (file.size() <= kPrefix.size() + kSuffix.size() || !file.starts_with(kPrefix) ||
            !file.ends_with(kSuffix))
            continue;
        names.push_back(file.substr(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string LanguageFileFor(std::string_view choice) {
    if (choice == kBuiltInLanguage) return "default";
    return std::string(kPrefix).append(choice).append(kSuffix);
}

bool ShouldAskForLanguage(std::string_view chosen, bool asked) { return asked || chosen.empty(); }

}  // namespace ringwell
