// Launch at log-in: an XDG autostart entry that starts the program when the user logs in to the desktop.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace ringwell::platform {

// The entry's file, in the autostart folder of the user's settings base; nothing without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> LaunchAtLoginEntry();

// True when the entry exists.
[[nodiscard]] bool IsLaunchAtLogin();

// Writes the entry, which starts the given program, or removes it. A program path that an entry cannot
// hold (a line break in it) is refused with EINVAL.
[[nodiscard]] std::error_code SetLaunchAtLogin(bool on, const std::filesystem::path& program);
// The same for the program that runs now.
[[nodiscard]] std::error_code SetLaunchAtLogin(bool on);

}  // namespace ringwell::platform
