#include "settings/settings_store.h"

#include "core/diagnostics/vs_trace.h"
#include "core/text/ascii.h"
#include "settings/setting_number.h"

namespace ringwell {

namespace {

constexpr std::string_view kPermanentPrefix = "permanent:";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Only the key is named: the value may be a password.
void ReportUnsaved(std::string_view key, const std::error_code& error) {
    VsTrace("The setting \"" + std::string(key) + "\" could not be saved (" + error.message() +
            "); it holds until the phone closes.");
}

}  // namespace

CSettingsStore::CSettingsStore()
    : registry_(RegistryRoot::CurrentUser, std::string(kDefaultSettingsRoot)),
      memory_(KeyCase::Ignore),
      saved_(KeyCase::Ignore),
      unsaved_(KeyCase::Ignore) {}

void CSettingsStore::SetRootPath(std::string_view path) {
    CVsSingleLock guard(lock_);
    registry_.SetKeyPath(std::string(path));
    unsaved_.RemoveAll();
}

CVsString CSettingsStore::GetRootPath() const {
    CVsSingleLock guard(lock_);
    return CVsString(registry_.keyPath());
}

std::optional<RegistryValue> CSettingsStore::ReadPersisted(std::string_view key) const {
    if (const auto* pending = unsaved_.Lookup(key)) return pending->value;
    return registry_.Read(key);
}

void CSettingsStore::Persist(std::string_view key, const RegistryValue& value) {
    if (const auto error = registry_.Write(key, value)) {
        ReportUnsaved(key, error);
        unsaved_.SetAt(key, value);
        return;
    }
    unsaved_.RemoveKey(key);
}

void CSettingsStore::DeletePersisted(std::string_view key) {
    if (const auto error = registry_.Delete(key)) {
        ReportUnsaved(key, error);
        unsaved_.SetAt(key, std::nullopt);
        return;
    }
    unsaved_.RemoveKey(key);
}

CVsString CSettingsStore::GetSetting(std::string_view key, std::string_view defaultValue,
                                     bool registryAllowed) const {
    CVsSingleLock guard(lock_);
    if (registryAllowed && !HasPermanentSetting(key)) {
        const auto persisted = ReadPersisted(key);
        if (persisted &&
            (persisted->type == RegistryType::String || persisted->type == RegistryType::ExpandString)) {
            return CVsString(persisted->text);
        }
    }
    if (const auto* entry = memory_.Lookup(key)) return entry->value;
    return CVsString(defaultValue);
}

std::uint32_t CSettingsStore::GetSettingInt(std::string_view key, std::uint32_t defaultValue) const {
    CVsSingleLock guard(lock_);
    if (!HasPermanentSetting(key)) {
        const auto persisted = ReadPersisted(key);
        if (persisted && persisted->type == RegistryType::Dword) return persisted->number;
    }
    if (const auto* entry = memory_.Lookup(key)) return ParseSettingDword(entry->value.view());
    return defaultValue;
}

bool CSettingsStore::MemoryHolds(std::string_view key, std::string_view value) const {
    const auto* entry = memory_.Lookup(key);
    return entry != nullptr && entry->value.view() == value;
}

// Each write compares with the layer it goes to. A persisted write is skipped only when the registry
// already holds the value: a value that merely equals a memory override must still reach the disk, or it
// would be gone after a restart. A memory-only write is skipped only when the memory map holds the value
// and no persisted value of the kind shadows it.
void CSettingsStore::SetSetting(std::string_view key, std::string_view value, bool memoryOnly) {
    CVsSingleLock guard(lock_);
    const auto persisted = ReadPersisted(key);
    const bool persistedText = persisted && (persisted->type == RegistryType::String ||
                                             persisted->type == RegistryType::ExpandString);
    if (memoryOnly) {
        if (MemoryHolds(key, value) && (!persistedText || HasPermanentSetting(key))) return;
        Restore(key);
        WriteMemory(key, value);
        return;
    }
    if (persisted && persisted->type == RegistryType::String && persisted->text == value) return;
    // The new value replaces the persisted one in a single write: were the old one removed first, a
    // process killed between the two writes would lose the setting.
    RestoreMemory(key);
    Persist(key, RegistryValue::String(std::string(value)));
}

void CSettingsStore::SetSettingInt(std::string_view key, std::uint32_t value, bool memoryOnly) {
    CVsSingleLock guard(lock_);
    const auto persisted = ReadPersisted(key);
    const bool persistedNumber = persisted && persisted->type == RegistryType::Dword;
    if (memoryOnly) {
        const auto text = CVsString::FromUInt(value);
        if (MemoryHolds(key, text.view()) && (!persistedNumber || HasPermanentSetting(key))) return;
        Restore(key);
        WriteMemory(key, text.view());
        return;
    }
    if (persistedNumber && persisted->number == value) return;
    RestoreMemory(key);
    Persist(key, RegistryValue::Dword(value));
}

void CSettingsStore::Restore(std::string_view key) {
    if (ReadPersisted(key)) DeletePersisted(key);
    RestoreMemory(key);
}

void CSettingsStore::RestoreMemory(std::string_view key) {
    const auto* saved = saved_.Lookup(key);
    if (saved == nullptr) return;
    if (saved->value.view() == kNoSavedValue) {
        memory_.RemoveKey(key);
    } else {
        memory_.SetAt(key, saved->value);
    }
}

void CSettingsStore::RestoreSetting(std::string_view key) {
    CVsSingleLock guard(lock_);
    Restore(key);
}

void CSettingsStore::SetSettings(std::span<const TextWrite> writes) {
    CVsSingleLock guard(lock_);
    std::vector<RegistryChange> changes;
    for (const TextWrite& write : writes) {
        const auto persisted = ReadPersisted(write.key);
        // As SetSetting and RestoreSetting do, one key at a time.
        if (write.value && persisted && persisted->type == RegistryType::String &&
            persisted->text == *write.value)
            continue;
        RestoreMemory(write.key);
        if (write.value)
            changes.push_back({write.key, RegistryValue::String(*write.value)});
        else if (persisted)
            changes.push_back({write.key, std::nullopt});
    }
    const std::error_code error = registry_.Apply(changes);
    for (RegistryChange& change : changes) {
        if (error) {
            ReportUnsaved(change.name, error);
            unsaved_.SetAt(change.name, std::move(change.value));
        } else {
            unsaved_.RemoveKey(change.name);
        }
    }
}

void CSettingsStore::WriteMemory(std::string_view key, std::string_view value) {
    if (!saved_.Contains(key)) {
        const auto* current = memory_.Lookup(key);
        saved_.SetAt(key, current != nullptr ? current->value : CVsString(kNoSavedValue));
    }
    memory_.SetAt(key, CVsString(value));
}

bool CSettingsStore::HasPermanentSetting(std::string_view key) const {
    CVsSingleLock guard(lock_);
    if (key.empty() || StartsWithNoCase(key, kPermanentPrefix)) return false;
    const std::string markKey = std::string(kPermanentPrefix) + std::string(key);
    if (memory_.Contains(markKey)) return true;
    return GetSettingBool(markKey, false);
}

void CSettingsStore::ClearPermanentSetting(std::string_view key) {
    CVsSingleLock guard(lock_);
    memory_.RemoveKey(std::string(kPermanentPrefix) + std::string(key));
}

std::optional<std::vector<std::uint8_t>> CSettingsStore::ReadBinary(std::string_view key) const {
    CVsSingleLock guard(lock_);
    auto persisted = ReadPersisted(key);
    if (!persisted || persisted->type != RegistryType::Binary) return std::nullopt;
    return std::move(persisted->bytes);
}

void CSettingsStore::WriteBinary(std::string_view key, std::span<const std::uint8_t> bytes) {
    CVsSingleLock guard(lock_);
    Persist(key, RegistryValue::Binary({bytes.begin(), bytes.end()}));
}

}  // namespace ringwell
