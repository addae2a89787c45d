// The key text under which enciphered settings are stored: made at random on first use and kept in a
// file of its own in the user's folder, readable by the user alone, so that no two installations share it
// and nothing built into the program can decipher a stored password.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ringwell {

// 47 printable ASCII characters, from "!" to "~".
inline constexpr std::size_t kSettingCipherKeyLength = 47;
inline constexpr std::string_view kSettingCipherKeyFileName = "settings-cipher.key";

// "<user folder>/settings-cipher.key"; nothing without a user folder.
[[nodiscard]] std::optional<std::filesystem::path> SettingCipherKeyPath();

// The key text kept in the file, made and stored (mode 0600) when the file does not exist. A file that
// holds no valid key is kept aside under "<file>.unreadable" and replaced. A file that others may read is
// made private first. Nothing when no key can be read or stored; the reason is traced, never the key.
[[nodiscard]] std::optional<std::string> ObtainSettingCipherKey(const std::filesystem::path& file);

// A fresh key text from the system's random bytes; nothing when the system gives none.
[[nodiscard]] std::optional<std::string> MakeSettingCipherKey();

}  // namespace ringwell
