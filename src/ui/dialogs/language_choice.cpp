#include "ui/dialogs/language_choice.h"

#include <algorithm>
#include <system_error>

namespace ringwell {
namespace {

constexpr std::string_view kPrefix = "language_";
constexpr std::string_view kSuffix = ".ini";

}  // namespace

std::vector<std::string> ListLanguageNames(std::span<const std::filesystem::path> folders) {
    std::vector<std::string> names;
    for (const std::filesystem::path& folder : folders) {
        std::vector<std::string> found;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            const std::string file = it->path().filename().string();
            if (file.size() <= kPrefix.size() + kSuffix.size() || !file.starts_with(kPrefix) ||
                !file.ends_with(kSuffix))
                continue;
            std::string name = file.substr(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size());
            if (std::find(names.begin(), names.end(), name) == names.end()) found.push_back(std::move(name));
        }
        std::sort(found.begin(), found.end());
        names.insert(names.end(), found.begin(), found.end());
    }
    return names;
}

std::string LanguageFileFor(std::string_view choice) {
    if (choice == kBuiltInLanguage) return "default";
    return std::string(kPrefix).append(choice).append(kSuffix);
}

bool ShouldAskForLanguage(std::string_view chosen, bool asked) { return asked || chosen.empty(); }

}  // namespace ringwell
