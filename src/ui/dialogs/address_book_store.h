// Reading and writing the numbered records of the address book and the call history as a whole: one
// look at the stored settings for all the records, and one replacement of the settings file for all
// the changes, however many records there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "settings/settings_store.h"

namespace ringwell {

// "section" + ":" + field + n, the name of one setting of record n.
[[nodiscard]] std::string RecordKey(std::string_view section, std::string_view field, std::size_t n);

// The settings as the store reads them at one moment: the persisted values, then the memory values,
// then the caller's default. Lookups cost the same however many settings there are.
class SettingsSnapshot {
  public:
    explicit SettingsSnapshot(const CSettingsStore& store);

    [[nodiscard]] std::optional<std::uint32_t> Int(std::string_view key) const;
    [[nodiscard]] std::string Text(std::string_view key, std::string_view defaultValue = "") const;
    [[nodiscard]] std::uint32_t Int(std::string_view key, std::uint32_t defaultValue) const {
        return Int(key).value_or(defaultValue);
    }

  private:
    const platform::RegistryValue* Persisted(std::string_view key) const;
    const CSettingsStore& store_;
    std::vector<platform::RegistryEntry> values_;
    std::unordered_map<std::string, std::size_t> index_;  // lower-cased name to position in values_
};

// Persisted writes gathered and stored together: the settings file is replaced once, so that a
// thousand contacts cost one write, and a failure leaves every one of the old values in place. Readers of
// the store see the changes at once; the store's writer puts them on the disk.
class SettingsBatch {
  public:
    void SetText(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, std::uint32_t value);
    void Remove(std::string_view key);
    [[nodiscard]] bool Empty() const { return changes_.empty(); }

    // Stores every change as one step of the store. Waiting for the disk (CSettingsStore::Flush) is the
    // caller's choice, once it has left the store lock.
    void Commit(CSettingsStore& store);

  private:
    struct Change {
        std::string key;
        std::optional<platform::RegistryValue> value;  // nothing: remove
    };
    std::vector<Change> changes_;
};

}  // namespace ringwell
