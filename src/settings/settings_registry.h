// The persisted layer of the settings: typed values under one key path of a registry root, named by the
// settings key, kept in the registry file of the user's folder.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/registry_file.h"
#include "platform/registry_roots.h"

namespace ringwell {

using platform::RegistryEntry;
using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;

class CSettingsRegistry {
  public:
    CSettingsRegistry(RegistryRoot root, std::string keyPath) : root_(root), keyPath_(std::move(keyPath)) {}
    CSettingsRegistry(const CSettingsRegistry&) = delete;
    CSettingsRegistry& operator=(const CSettingsRegistry&) = delete;

    [[nodiscard]] RegistryRoot root() const { return root_; }
    [[nodiscard]] const std::string& keyPath() const { return keyPath_; }
    void SetKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

    // The value of that name, of any type; nothing when it is absent or the file cannot be read.
    [[nodiscard]] std::optional<RegistryValue> Read(std::string_view name) const;
    // Every value of the key in the order they were first written; nothing when there is none.
    [[nodiscard]] std::vector<RegistryEntry> Values() const;

    // Stores the value, replacing one of any type. The error says why the file could not be written.
    std::error_code Write(std::string_view name, const RegistryValue& value) const;
    // Removes the value; an absent value is no error.
    std::error_code Delete(std::string_view name) const;
    // Values to store (or, with nothing, to remove) under a key path, carried out in one replacement of
    // the file, in order; the file is rewritten only when one of them changes it.
    struct Edit {
        std::string name;
        std::optional<RegistryValue> value;
    };
    std::error_code Apply(std::string_view keyPath, std::span<const Edit> edits) const;

  private:
    // The file as last parsed, with what identified it on disk; it is parsed again only when the file has
    // changed since (a write by anyone replaces it under a new identity).
    struct Snapshot {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        std::optional<platform::RegistryFile> file;
    };
    // Runs the reader over the current file; nothing when there is none or it cannot be read.
    template <typename Reader>
    auto WithFile(Reader reader) const -> decltype(reader(std::declval<const platform::RegistryFile&>()));
    std::error_code Change(const std::function<bool(platform::RegistryFile&)>& change) const;

    RegistryRoot root_;
    std::string keyPath_;
    mutable std::mutex cacheLock_;
    mutable Snapshot cache_;
};

}  // namespace ringwell
