// The free accessors through which any thread reads and writes settings: they reach the program's one
// store, which the application names at start-up. Before it has, reads give their defaults and writes do
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

// The application calls this with its store at start-up and with null before the store goes away.
void SetSettingsStore(CSettingsStore* store);
[[nodiscard]] CSettingsStore* GetSettingsStore();

[[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue);
[[nodiscard]] std::uint32_t GetSettingInt(std::string_view key, std::uint32_t defaultValue);
[[nodiscard]] bool GetSettingBool(std::string_view key, bool defaultValue);
void SetSetting(std::string_view key, std::string_view value, bool memoryOnly);
void SetSettingInt(std::string_view key, std::uint32_t value, bool memoryOnly);
void SetSettingBool(std::string_view key, bool value, bool memoryOnly);
void RestoreSetting(std::string_view key);
void ClearPermanentSetting(std::string_view key);
[[nodiscard]] bool HasPermanentSetting(std::string_view key);

}  // namespace ringwell
