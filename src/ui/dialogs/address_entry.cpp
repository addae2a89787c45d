#include "ui/dialogs/address_entry.h"

namespace ringwell {

namespace {

std::string Trimmed(std::string_view text) {
    constexpr std::string_view set = " \n\t";
    const auto first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(set) - first + 1));
}

}  // namespace

AddressBookEntry PrefillForEntryDialog(AddressBookEntry entry) {
    if (entry.type >= kEntryTypeLimit) entry.type = 0;
    if (entry.proxyIndex < 0 || entry.proxyIndex >= kEntryProxyChoices) entry.proxyIndex = 0;
    return entry;
}

std::optional<AddressBookEntry> CompleteEntry(std::string_view name, std::string_view sipUrl,
                                              std::string_view speedDial, std::uint32_t type,
                                              std::int32_t proxyIndex) {
    AddressBookEntry entry{Trimmed(name), Trimmed(sipUrl), Trimmed(speedDial), type, proxyIndex};
    if (entry.name.empty() || entry.sipUrl.empty()) return std::nullopt;
    return entry;
}

}  // namespace ringwell
