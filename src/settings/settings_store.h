// The one store of named settings that every subsystem reads and writes. A setting is named
// "section:key" (without regard to case) and is a 32-bit number or a text. Reads look, in order, at the
// persisted registry value, at the memory map (filled from INI text and changed by memory-only writes) and
// at the caller's default. A memory-only write removes the persisted value and keeps the memory value it
// replaced, so that RestoreSetting can bring back what the INI text gave. A "permanent" mark pins a setting
// to its memory value and hides the registry from it.
//
// Persisted writes take effect at once for every reader; the file itself is rewritten and synced by the
// store's own writer thread, outside the store lock, so that no thread that writes a setting waits for the
// disk. The writer takes what is waiting under the lock, in one replacement of the file, the last write of
// each value winning.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/containers/vs_map.h"
#include "core/text/vs_string.h"
#include "core/thread/critical_section.h"
#include "settings/settings_map.h"
#include "settings/settings_registry.h"

namespace ringwell {

// The registry path that holds the persisted settings unless "-r=" names another.
inline constexpr std::string_view kDefaultSettingsRoot = "SOFTWARE\\NorvaleNetworksInc\\Tessel";

class CSettingsStore {
  public:
    CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;
    // Waits until what was written is on the disk.
    ~CSettingsStore();

    // The store lock: every operation takes it, and callers that read several settings as one take it
    // around them. It is recursive.
    [[nodiscard]] CVsCriticalSection& lock() const { return lock_; }

    // The registry path of the persisted values under the user's root. Waits for what is still to be
    // written under the old one.
    void SetRootPath(std::string_view path);
    [[nodiscard]] CVsString GetRootPath() const;
    [[nodiscard]] const CSettingsRegistry& registry() const { return registry_; }

    // Reads. With registryAllowed clear only the memory map and the default are consulted.
    [[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue,
                                       bool registryAllowed = true) const;
    [[nodiscard]] std::uint32_t GetSettingInt(std::string_view key, std::uint32_t defaultValue) const;
    [[nodiscard]] bool GetSettingBool(std::string_view key, bool defaultValue) const {
        return GetSettingInt(key, defaultValue ? 1U : 0U) != 0;
    }

    // Writes: persisted, or memory-only. A write that would change nothing in the layer it goes to is
    // skipped. A value that cannot be persisted (an unwritable folder) is reported and still holds until
    // the phone closes.
    void SetSetting(std::string_view key, std::string_view value, bool memoryOnly);
    void SetSettingInt(std::string_view key, std::uint32_t value, bool memoryOnly);
    void SetSettingBool(std::string_view key, bool value, bool memoryOnly) {
        SetSettingInt(key, value ? 1U : 0U, memoryOnly);
    }

    // Drops the persisted value and returns the memory value to what it was before the first memory-only
    // write of the key (or removes it when there was none).
    void RestoreSetting(std::string_view key);

    // Several persisted text writes, and restores where a write has no value, as one replacement of the
    // registry file: a list of settings costs one disk write, and a kill keeps all of it or none.
    struct TextWrite {
        std::string key;
        std::optional<std::string> value;
    };
    void SetSettings(std::span<const TextWrite> writes);

    [[nodiscard]] bool HasPermanentSetting(std::string_view key) const;
    void ClearPermanentSetting(std::string_view key);

    // The binary value named by the key, for enciphered settings; nothing when absent or of another type.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view key) const;
    // The restore step and the persisted write of the bytes as one change: the memory value returns to
    // what it was before any memory-only write, and the old persisted value is replaced, never removed
    // first, so that no moment leaves the setting without one.
    void WriteBinary(std::string_view key, std::span<const std::uint8_t> bytes);

    // Persisted values written, or removed (nothing), as one change; for records of many values such as
    // the address book and the call history.
    using PersistedEdit = CSettingsRegistry::Edit;
    void PersistAll(std::span<const PersistedEdit> edits);
    // Every persisted value of the settings root as readers see it now, in stored order.
    [[nodiscard]] std::vector<RegistryEntry> PersistedValues() const;

    // Waits until every persisted write made so far has reached the disk, or failed there, and says why
    // it failed. A thread inside the store lock does not wait (the writer needs the lock): it is told how
    // the last write went.
    std::error_code Flush();

    // The memory map itself, for the text loader and the command interpreter; hold the lock while using it.
    [[nodiscard]] SettingsMap& memory() { return memory_; }
    [[nodiscard]] const SettingsMap& memory() const { return memory_; }

    // Caches of values read very often; hold the lock while using them.
    struct CodecCache {
        std::uint32_t count = 0;
        CVsMap<std::uint32_t, std::uint32_t> magicByIndex;
        CVsMap<std::uint32_t, std::uint32_t> indexByMagic;
    };
    [[nodiscard]] CodecCache& codecCache() { return codecCache_; }
    [[nodiscard]] CVsMap<std::uint32_t, CVsString>& uiMessageCache() { return uiMessages_; }

    // The enciphering key text, once it has been made or read (see enciphered_settings.h).
    [[nodiscard]] std::optional<std::string>& cipherKey() { return cipherKey_; }

  private:
    // The persisted layer as this run sees it: the registry file, except where a write or a removal has
    // not reached the disk yet, or could not; then the value meant (or nothing, for a removal) stands in.
    [[nodiscard]] std::optional<RegistryValue> ReadPersisted(std::string_view key) const;
    void Persist(std::string_view key, const RegistryValue& value);
    void DeletePersisted(std::string_view key);
    void Unwritten(std::string_view key, std::optional<RegistryValue> value);
    // The writer thread: started with the first persisted write, it writes whatever waits each time it is
    // woken, until the store goes.
    void WakeWriter();
    void RunWriter();
    // The error of the write.
    std::error_code WriteWaiting();
    [[nodiscard]] bool HeldByThisThread() const;
    // The restore step: drop the persisted value, bring back the saved memory value.
    void Restore(std::string_view key);
    void RestoreMemory(std::string_view key);
    // The memory-only write: remember the memory value first overridden, then set the new one.
    void WriteMemory(std::string_view key, std::string_view value);
    [[nodiscard]] bool MemoryHolds(std::string_view key, std::string_view value) const;

    mutable CVsCriticalSection lock_;
    CSettingsRegistry registry_;
    SettingsMap memory_;
    SettingsMap saved_;
    // Keys whose persisted form is not on the disk: still to be written, or refused by it. The value
    // meant, or nothing for a removal; the number of the change, so that the writer only lets go of an
    // entry that no later write replaced; whether its failure was told.
    struct UnwrittenValue {
        std::optional<RegistryValue> value;
        std::uint64_t change = 0;
        bool reported = false;
    };
    CVsMap<CVsString, UnwrittenValue> unwritten_;
    std::uint64_t changes_ = 0;

    std::mutex writerMutex_;
    std::condition_variable writerWake_;
    std::condition_variable writerIdle_;
    bool writeWanted_ = false;
    bool writing_ = false;
    bool stopWriter_ = false;
    std::error_code lastWriteError_;
    std::thread writer_;
    CodecCache codecCache_;
    CVsMap<std::uint32_t, CVsString> uiMessages_;
    std::optional<std::string> cipherKey_;
};

// The saved value that stands for "there was no memory value".
inline constexpr std::string_view kNoSavedValue = "E6AA93DD73C4420e806EAEC324A5A286";

}  // namespace ringwell
