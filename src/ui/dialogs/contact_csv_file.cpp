#include "ui/dialogs/contact_csv_file.h"

#include <sys/stat.h>

#include "platform/atomic_file.h"

namespace ringwell {

namespace {

constexpr std::string_view kPrefixKey = "import_options:ImportPrefix";
constexpr std::string_view kPostfixKey = "import_options:ImportPostfix";
constexpr std::string_view kNameOrderKey = "import_options:ImportOptionsNameOrder";
constexpr std::string_view kAllowKey = "settings:AllowImportOptionsDialog";
constexpr mode_t kNewFileMode = 0644;

std::string TrimmedCopy(std::string_view text) {
    constexpr std::string_view set = " \n\t";
    const auto first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(set) - first + 1));
}

}  // namespace

ImportOptions LoadImportOptions(const CSettingsStore& store) {
    ImportOptions options;
    options.prefix = store.GetSetting(kPrefixKey, "").str();
    options.postfix = store.GetSetting(kPostfixKey, "").str();
    options.nameOrder =
        store.GetSettingInt(kNameOrderKey, 0) == 1 ? NameOrder::LastFirst : NameOrder::FirstLast;
    return options;
}

void SaveImportOptions(CSettingsStore& store, const ImportOptions& options) {
    store.SetSetting(kPrefixKey, TrimmedCopy(options.prefix), false);
    store.SetSetting(kPostfixKey, TrimmedCopy(options.postfix), false);
    store.SetSettingInt(kNameOrderKey, static_cast<std::uint32_t>(options.nameOrder), false);
}

bool IsImportAllowed(const CSettingsStore& store) { return store.GetSettingInt(kAllowKey, 1) != 0; }

ContactImportResult ImportContactsFromFile(CSettingsStore& store, const std::filesystem::path& path,
                                           const ImportOptions& options, std::int32_t defaultProxyIndex) {
    ContactImportResult result;
    const auto bytes = platform::ReadRegularFile(path, kMaxImportBytes, result.error);
    if (!bytes) {
        if (result.error == std::errc::invalid_argument)
            result.failure = ContactImportResult::Failure::NotAFile;
        else if (result.error == std::errc::file_too_large)
            result.failure = ContactImportResult::Failure::TooLarge;
        else
            result.failure = ContactImportResult::Failure::CannotRead;
        return result;
    }
    if (bytes->empty()) return result;
    auto parsed = ParseContactCsv(DecodeCsvText(*bytes), options, defaultProxyIndex);
    result.problems = std::move(parsed.problems);
    if (const auto error = AppendAddressBookEntries(store, parsed.contacts)) {
        result.failure = ContactImportResult::Failure::CannotStore;
        result.error = error;
        return result;
    }
    result.added = parsed.contacts.size();
    return result;
}

std::error_code ExportContactsToFile(const CSettingsStore& store, const std::filesystem::path& path) {
    if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
    // A file that is replaced keeps the permissions its owner gave it.
    struct stat status {};
    const mode_t mode = ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : kNewFileMode;
    return platform::ReplaceFile(path, FormatContactCsv(LoadAddressBook(store)), mode);
}

}  // namespace ringwell
