// Typed settings values kept in a readable text file in the user's folder, one file for each root.
//
// The file, in UTF-8:
//
//     ringwell registry 1
//     # a comment
//     [SOFTWARE/NorvaleNetworksInc/Tessel]
//     "general:PrivateBuildNumber" = dword 300
//     "general:ProxyServer" = string "sip.example.com"
//     "general:Path" = expand-string "$HOME/x"
//     "security:Blob" = binary 00ff10
//
// The first line names the format. A key is a bracketed line; its names are separated by "/" (a "\" given
// by a caller is taken as "/") and compare without regard to ASCII case, as do value names. A value line
// is a quoted name, "=", a type and the data: a decimal number for dword, a quoted text for the string
// types, an even run of hex digits for binary (empty for no bytes). Within quotes, and within brackets,
// "\\", "\"", "\n", "\r", "\t" and "\xHH" escape a byte; control bytes, and bytes that are not part of a
// valid UTF-8 character, are always written as "\xHH", so the file stays valid UTF-8 whatever is stored.
// Blank lines and lines starting with "#" are ignored; any other line makes the file unreadable.
//
// Values and keys keep the order in which they were first written; that is the enumeration order.
//
// Writes replace the file atomically (temporary file, sync, rename) under an exclusive lock on
// "<file>.lock", so concurrent writers in any process never lose each other's changes and a killed writer
// leaves the old file or the new one. A file that cannot be parsed is never overwritten: it is renamed to
// "<file>.unreadable-<UTC time>" and the caller is told, so that it can report where it went.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace ringwell::platform {

// The stored type numbers are those the settings code enumerates with; they stay as they are.
enum class RegistryType : std::uint32_t { String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::string text;                 // String, ExpandString
    std::vector<std::uint8_t> bytes;  // Binary
    std::uint32_t number = 0;         // Dword

    static RegistryValue Dword(std::uint32_t number);
    static RegistryValue String(std::string text, RegistryType type = RegistryType::String);
    static RegistryValue Binary(std::vector<std::uint8_t> bytes);
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

struct RegistryEntry {
    std::string name;
    RegistryValue value;
};

class RegistryFile {
  public:
    enum class LoadStatus {
        Loaded,     // parsed
        Missing,    // no file yet: an empty registry
        KeptAside,  // the file could not be parsed and was renamed to KeptAsidePath(); an empty registry
        Failed,     // the file exists but could not be read (or an unreadable one could not be moved)
    };

    explicit RegistryFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Reads the file. The registry in memory is empty unless the status is Loaded.
    LoadStatus Load();

    // Loads the file under the writers' lock, lets `change` edit it and, when `change` returns true,
    // replaces the file. The error is that of the load (a read failure) or of the write (ENOSPC ...);
    // `change` is not called when the file could not be read. A file kept aside is reported through
    // KeptAsidePath() and the change then starts from an empty registry.
    std::error_code Modify(const std::function<bool(RegistryFile&)>& change);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const std::filesystem::path& KeptAsidePath() const { return keptAside_; }
    [[nodiscard]] std::error_code LastError() const { return error_; }

    // Editing the registry in memory.
    [[nodiscard]] const RegistryValue* Find(std::string_view key, std::string_view name) const;
    void Set(std::string_view key, std::string_view name, RegistryValue value);
    bool Remove(std::string_view key, std::string_view name);  // false when there was no such value
    [[nodiscard]] bool KeyExists(std::string_view key) const;  // also true for a key that only has sub-keys
    void CreateKey(std::string_view key);
    bool RemoveKey(std::string_view key);  // with its sub-keys; false when it did not exist
    // The values of the key in order; nothing when the key does not exist.
    [[nodiscard]] std::optional<std::vector<RegistryEntry>> Values(std::string_view key) const;

    // The file's text, and the parser; the parser says what it refuses through `why`.
    [[nodiscard]] std::string Serialize() const;
    bool Parse(std::string_view text, std::string* why = nullptr);

    // Keys as stored: names joined by "/", without empty names.
    [[nodiscard]] static std::string NormalizeKey(std::string_view key);

  private:
    // A key's values in their stored order, with an index by name without case, so that a key of many
    // thousands of values is read and written in time that grows with their number only.
    struct Key {
        std::string path;
        std::vector<RegistryEntry> values;
        std::unordered_map<std::string, std::size_t> byName;  // folded name -> position in values

        [[nodiscard]] const RegistryEntry* Find(std::string_view name) const;
        RegistryEntry* Find(std::string_view name);
        void Add(std::string name, RegistryValue value);
        bool Remove(std::string_view name);
    };
    Key* FindKey(std::string_view normalizedKey);
    [[nodiscard]] const Key* FindKey(std::string_view normalizedKey) const;
    LoadStatus LoadLocked(bool mayMoveAside);

    std::filesystem::path path_;
    std::vector<Key> keys_;
    std::filesystem::path keptAside_;
    std::error_code error_;
};

}  // namespace ringwell::platform
