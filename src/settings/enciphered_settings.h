// Settings kept enciphered on disk (passwords, cookies): a 1024-byte block holding the value, enciphered
// with the three-key DES-family cipher under the key text of setting_cipher_key.h and stored as a binary
// value named by the settings key. In memory such a value is plain text, as every memory value is.
#pragma once

#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

// The plain block: the value's first 1022 bytes, then zero bytes to the end, so that it always ends in at
// least two zero bytes.
inline constexpr std::size_t kEncipheredBlockSize = 1024;
inline constexpr std::size_t kEncipheredValueLimit = 1022;

// The deciphered stored value; when there is none (no value, a permanent key, an empty or unreadable
// value) the memory value, else the default.
[[nodiscard]] CVsString GetEncipheredSetting(CSettingsStore& store, std::string_view key,
                                             std::string_view defaultValue);
// Memory-only: a plain memory write, as SetSetting makes it. Otherwise the value is enciphered and
// stored, after the key's earlier persisted value and memory overrides are undone. When no key text can be
// had, the value is kept in memory only, so that it is never stored in the clear.
void SetEncipheredSetting(CSettingsStore& store, std::string_view key, std::string_view value,
                          bool memoryOnly);

// The same on the program's store (settings_accessors.h).
[[nodiscard]] CVsString GetEncipheredSetting(std::string_view key, std::string_view defaultValue);
void SetEncipheredSetting(std::string_view key, std::string_view value, bool memoryOnly);

}  // namespace ringwell
