// The address book: contacts kept in the settings as numbered entries "address_book:ProxyID1",
// "address_book:CallerIDName1" ... numbered from 1 without gaps, ended by the first number without a
// proxy setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "settings/settings_store.h"

namespace ringwell {

inline constexpr std::string_view kAddressBookSection = "address_book";

// The phone types of a contact; the numbers are what the entries store.
enum class PhoneType : std::uint32_t { Work = 0, Home = 1, Cell = 2 };

// "Work", "Home", "Cell"; 3 has no name, and numbers above it read as "Work".
[[nodiscard]] std::string_view GetPhoneTypeName(std::uint32_t type);
// The names that the entry dialog offers, in type order.
[[nodiscard]] std::span<const std::string_view> PhoneTypeNames();

struct AddressBookEntry {
    std::string name;
    std::string sipUrl;
    std::string speedDial;
    std::uint32_t type = 0;
    // Zero-based: the book shows proxy "1" for index 0. A stored proxy text that was not a number
    // comes back as -1.
    std::int32_t proxyIndex = 0;
    friend bool operator==(const AddressBookEntry&, const AddressBookEntry&) = default;
};

// Entry n (from 1); nothing when its proxy setting is absent.
[[nodiscard]] std::optional<AddressBookEntry> LoadAddressBookEntry(const CSettingsStore& store,
                                                                   std::size_t n);

// Every entry before the first gap. Entries stored above a gap stay unseen until it is filled.
[[nodiscard]] std::vector<AddressBookEntry> LoadAddressBook(const CSettingsStore& store);

// Writes the entries as numbers 1 to N and ends the stored list there: the stored entries from N + 1 to
// the first gap go as whole entries, so no deleted contact comes back. Entries above a gap are left.
[[nodiscard]] std::error_code SaveAddressBook(CSettingsStore& store,
                                              std::span<const AddressBookEntry> entries);

// Adds each entry at the first number whose proxy setting is absent, in one write of the store.
[[nodiscard]] std::error_code AppendAddressBookEntries(CSettingsStore& store,
                                                       std::span<const AddressBookEntry> entries);
[[nodiscard]] std::error_code AppendAddressBookEntry(CSettingsStore& store, const AddressBookEntry& entry);

}  // namespace ringwell
