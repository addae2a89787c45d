// What the entry dialog decides, apart from its widgets: how a contact is offered for editing and
// whether what the user typed may be kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/dialogs/address_book.h"

namespace ringwell {

// The dialog offers proxies "1" to "4".
inline constexpr std::int32_t kEntryProxyChoices = 4;
inline constexpr std::uint32_t kEntryTypeLimit = 4;

// The contact as the dialog shows it: a type or a proxy index outside 0 to 3 becomes 0.
[[nodiscard]] AddressBookEntry PrefillForEntryDialog(AddressBookEntry entry);

// The entry as typed, its texts trimmed of blanks and line breaks; nothing unless both name and SIP URL
// are given. The speed dial may be empty, and duplicates are the user's to keep.
[[nodiscard]] std::optional<AddressBookEntry> CompleteEntry(std::string_view name, std::string_view sipUrl,
                                                            std::string_view speedDial, std::uint32_t type,
                                                            std::int32_t proxyIndex);

}  // namespace ringwell
