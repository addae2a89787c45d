#include "settings/settings_accessors.h"

#include <atomic>

namespace ringwell {

namespace {
std::atomic<CSettingsStore*> gStore{nullptr};
}  // namespace

void SetSettingsStore(CSettingsStore* store) { gStore.store(store, std::memory_order_release); }
CSettingsStore* GetSettingsStore() { return gStore.load(std::memory_order_acquire); }

CVsString GetSetting(std::string_view key, std::string_view defaultValue) {
    auto* store = GetSettingsStore();
    return store != nullptr ? store->GetSetting(key, defaultValue) : CVsString(defaultValue);
}

std::uint32_t GetSettingInt(std::string_view key, std::uint32_t defaultValue) {
    auto* store = GetSettingsStore();
    return store != nullptr ? store->GetSettingInt(key, defaultValue) : defaultValue;
}

bool GetSettingBool(std::string_view key, bool defaultValue) {
    auto* store = GetSettingsStore();
    return store != nullptr ? store->GetSettingBool(key, defaultValue) : defaultValue;
}

void SetSetting(std::string_view key, std::string_view value, bool memoryOnly) {
    if (auto* store = GetSettingsStore()) store->SetSetting(key, value, memoryOnly);
}

void SetSettingInt(std::string_view key, std::uint32_t value, bool memoryOnly) {
    if (auto* store = GetSettingsStore()) store->SetSettingInt(key, value, memoryOnly);
}

void SetSettingBool(std::string_view key, bool value, bool memoryOnly) {
    if (auto* store = GetSettingsStore()) store->SetSettingBool(key, value, memoryOnly);
}

void RestoreSetting(std::string_view key) {
    if (auto* store = GetSettingsStore()) store->RestoreSetting(key);
}

void ClearPermanentSetting(std::string_view key) {
    if (auto* store = GetSettingsStore()) store->ClearPermanentSetting(key);
}

bool HasPermanentSetting(std::string_view key) {
    auto* store = GetSettingsStore();
    return store != nullptr && store->HasPermanentSetting(key);
}

}  // namespace ringwell
