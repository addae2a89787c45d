// Links that the phone hands to the desktop: which may be opened, and how. Text from the provider's server
// reaches here, and the desktop's handler also opens files and other programs' URL schemes, so only web
// pages, and files in the phone's own folders, get through.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace ringwell {

// An absolute http or https URL with a host, free of blanks and control characters.
[[nodiscard]] bool IsWebLink(std::string_view url);

// True when the path names an existing regular file inside one of the folders, once ".." and symbolic
// links are resolved.
[[nodiscard]] bool IsFileInFolders(const std::filesystem::path& file,
                                   std::span<const std::filesystem::path> folders);

// The desktop's handler opens the target; it is one argument of its own, never read by a shell. False when
// the handler could not be started. The caller checks the target first.
bool OpenWithDesktop(std::string_view target);

// A link that came in a server's reply, with every macro that would give a password or a cookie taken out
// before the macros are expanded: "$password:KEY$", "$cookies$", and "$string:KEY$" or "$dword:KEY$" whose
// key names a password, a cookie or a session.
[[nodiscard]] std::string StripSecretMacros(std::string_view link);

}  // namespace ringwell
