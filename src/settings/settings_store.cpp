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
      unwritten_(KeyCase::Ignore) {}

CSettingsStore::~CSettingsStore() {
    {
        const std::scoped_lock guard(writerMutex_);
        stopWriter_ = true;
    }
    writerWake_.notify_all();
    // The writer writes what still waits before it ends.
    if (writer_.joinable()) writer_.join();
}

void CSettingsStore::SetRootPath(std::string_view path) {
    Flush();
    CVsSingleLock guard(lock_);
    registry_.SetKeyPath(std::string(path));
    unwritten_.RemoveAll();
}

CVsString CSettingsStore::GetRootPath() const {
    CVsSingleLock guard(lock_);
    return CVsString(registry_.keyPath());
}

std::optional<RegistryValue> CSettingsStore::ReadPersisted(std::string_view key) const {
    if (const auto* waiting = unwritten_.Lookup(key)) return waiting->value.value;
    return registry_.Read(key);
}

void CSettingsStore::Persist(std::string_view key, const RegistryValue& value) { Unwritten(key, value); }

void CSettingsStore::DeletePersisted(std::string_view key) { Unwritten(key, std::nullopt); }

void CSettingsStore::Unwritten(std::string_view key, std::optional<RegistryValue> value) {
    unwritten_.SetAt(key, UnwrittenValue{std::move(value), ++changes_, false});
    WakeWriter();
}

void CSettingsStore::WakeWriter() {
    const std::scoped_lock guard(writerMutex_);
    writeWanted_ = true;
    if (!writer_.joinable() && !stopWriter_) writer_ = std::thread([this] { RunWriter(); });
    writerWake_.notify_one();
}

void CSettingsStore::RunWriter() {
    for (;;) {
        {
            std::unique_lock guard(writerMutex_);
            writerWake_.wait(guard, [this] { return writeWanted_ || stopWriter_; });
            if (!writeWanted_) return;
            writeWanted_ = false;
            writing_ = true;
        }
        const std::error_code error = WriteWaiting();
        {
            const std::scoped_lock guard(writerMutex_);
            writing_ = false;
            lastWriteError_ = error;
        }
        writerIdle_.notify_all();
    }
}

// The snapshot is taken under the store lock; the file is written outside it. An entry that a later write
// replaced meanwhile stays for the next round, which that write has asked for.
std::error_code CSettingsStore::WriteWaiting() {
    std::vector<CSettingsRegistry::Edit> edits;
    std::vector<std::uint64_t> changes;
    std::string keyPath;
    {
        CVsSingleLock guard(lock_);
        keyPath = registry_.keyPath();
        for (const auto& entry : unwritten_) {
            edits.push_back({entry.key.str(), entry.value.value});
            changes.push_back(entry.value.change);
        }
    }
    if (edits.empty()) return {};
    const std::error_code error = registry_.Apply(keyPath, edits);
    CVsSingleLock guard(lock_);
    if (registry_.keyPath() != keyPath) return error;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        auto* entry = unwritten_.Lookup(edits[i].name);
        if (entry == nullptr || entry->value.change != changes[i]) continue;
        if (!error) {
            unwritten_.RemoveKey(edits[i].name);
        } else if (!entry->value.reported) {
            // It holds until the phone closes, and is tried again with every later write.
            ReportUnsaved(edits[i].name, error);
            entry->value.reported = true;
        }
    }
    return error;
}

bool CSettingsStore::HeldByThisThread() const {
    if (!lock_.TryLock()) return false;  // another thread holds it
    // The lock is recursive: entered once more, it is held twice only when this thread held it already.
    const bool nested = lock_.GetHoldCount() > 1;
    lock_.Unlock();
    return nested;
}

std::error_code CSettingsStore::Flush() {
    const bool mayWait = !HeldByThisThread();
    std::unique_lock guard(writerMutex_);
    if (mayWait)
        writerIdle_.wait(guard, [this] { return (!writeWanted_ && !writing_) || !writer_.joinable(); });
    return lastWriteError_;
}

void CSettingsStore::PersistAll(std::span<const PersistedEdit> edits) {
    CVsSingleLock guard(lock_);
    for (const PersistedEdit& edit : edits) {
        if (edit.value) {
            Persist(edit.name, *edit.value);
        } else if (ReadPersisted(edit.name)) {
            DeletePersisted(edit.name);
        }
    }
}

std::vector<RegistryEntry> CSettingsStore::PersistedValues() const {
    CVsSingleLock guard(lock_);
    std::vector<RegistryEntry> values = registry_.Values();
    if (unwritten_.IsEmpty()) return values;
    SettingsMap stored(KeyCase::Ignore);
    std::vector<RegistryEntry> seen;
    seen.reserve(values.size());
    for (RegistryEntry& entry : values) {
        stored.SetAt(entry.name, CVsString());
        const auto* waiting = unwritten_.Lookup(entry.name);
        if (waiting == nullptr) {
            seen.push_back(std::move(entry));
        } else if (waiting->value.value) {
            seen.push_back({std::move(entry.name), *waiting->value.value});
        }
    }
    // Values not on the disk yet follow, in the order they were first written.
    for (const auto& entry : unwritten_) {
        if (entry.value.value && !stored.Contains(entry.key.view()))
            seen.push_back({entry.key.str(), *entry.value.value});
    }
    return seen;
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

// Held under the store lock throughout, the writes reach the writer together, in one replacement of the
// file.
void CSettingsStore::SetSettings(std::span<const TextWrite> writes) {
    CVsSingleLock guard(lock_);
    for (const TextWrite& write : writes) {
        if (write.value) {
            SetSetting(write.key, *write.value, false);
        } else {
            Restore(write.key);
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
    RestoreMemory(key);
    Persist(key, RegistryValue::Binary({bytes.begin(), bytes.end()}));
}

}  // namespace ringwell
