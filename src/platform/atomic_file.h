// Whole-file reads and replacements that a crash or a full disk can never leave half written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ringwell::platform {

// Replaces the file with the contents: written to "<path>.tmp", synced, renamed over the file, and the
// folder synced, so a reader or a crash sees the old file or the new one, never a mixture. Writers of one
// path must not run at the same time (the temporary name is shared); the caller serialises them. On
// failure the old file is untouched, the temporary file is removed, and the error says why (ENOSPC, EFBIG,
// EACCES ...).
[[nodiscard]] std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view contents,
                                          mode_t mode);

// The whole file, or nothing with the reason: ENOENT when it does not exist.
[[nodiscard]] std::optional<std::string> ReadFile(const std::filesystem::path& path, std::error_code& error);

// The whole of a file that the user chose, which may be anything: nothing with std::errc::invalid_argument
// when it is not a regular file (a device, a pipe, a folder), and with std::errc::file_too_large when it
// holds more than `limit` bytes. Neither a pipe nor a device is ever read from.
[[nodiscard]] std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit,
                                                         std::error_code& error);

}  // namespace ringwell::platform
