// Importing contacts from a comma-separated file into the address book, exporting the book to one, and
// the import options that the user sets before an import ("import_options:ImportPrefix" ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "settings/settings_store.h"
#include "ui/dialogs/contact_csv.h"

namespace ringwell {

[[nodiscard]] ImportOptions LoadImportOptions(const CSettingsStore& store);
// Stores the options with prefix and postfix trimmed.
void SaveImportOptions(CSettingsStore& store, const ImportOptions& options);
// False when "settings:AllowImportOptionsDialog" turns the import off.
[[nodiscard]] bool IsImportAllowed(const CSettingsStore& store);

// No address book is larger than this; a larger file is refused unread.
inline constexpr std::size_t kMaxImportBytes = 4 * 1024 * 1024;

struct ContactImportResult {
    // NotAFile: a device, a pipe or a folder chosen under "All files".
    enum class Failure { None, CannotRead, NotAFile, TooLarge, CannotStore };
    Failure failure = Failure::None;
    std::error_code error;
    std::size_t added = 0;
    std::vector<CsvProblem> problems;
};

// Reads the file, adds what it can to the end of the address book in one write, and says what it
// skipped. An empty file adds nothing and is no failure; what is not a regular file, or holds more than
// kMaxImportBytes, is refused before any of it is read.
[[nodiscard]] ContactImportResult ImportContactsFromFile(CSettingsStore& store,
                                                         const std::filesystem::path& path,
                                                         const ImportOptions& options,
                                                         std::int32_t defaultProxyIndex);

// Writes the whole address book to the file. The text goes to a temporary file first and replaces the
// old file only once it is complete, so a failed export leaves the old file whole.
[[nodiscard]] std::error_code ExportContactsToFile(const CSettingsStore& store,
                                                   const std::filesystem::path& path);

}  // namespace ringwell
