#include "ui/dialogs/address_book.h"

#include <array>

#include "ui/dialogs/address_book_store.h"

namespace ringwell {

namespace {

constexpr std::array<std::string_view, 3> kPhoneTypeNames = {"Work", "Home", "Cell"};
constexpr std::uint32_t kNamelessType = 3;

constexpr std::string_view kProxyId = "ProxyID";
constexpr std::string_view kName = "CallerIDName";
constexpr std::string_view kSipUrl = "CallerIDSIPURL";
constexpr std::string_view kType = "Type";
constexpr std::string_view kSpeedDial = "SpeedDial";

std::string Key(std::string_view field, std::size_t n) { return RecordKey(kAddressBookSection, field, n); }

std::optional<AddressBookEntry> ReadEntry(const SettingsSnapshot& settings, std::size_t n) {
    const auto proxy = settings.Int(Key(kProxyId, n));
    if (!proxy) return std::nullopt;
    AddressBookEntry entry;
    entry.proxyIndex = static_cast<std::int32_t>(*proxy);
    entry.name = settings.Text(Key(kName, n));
    entry.sipUrl = settings.Text(Key(kSipUrl, n));
    entry.type = settings.Int(Key(kType, n), 0);
    entry.speedDial = settings.Text(Key(kSpeedDial, n));
    return entry;
}

void WriteEntry(SettingsBatch& batch, std::size_t n, const AddressBookEntry& entry) {
    batch.SetInt(Key(kProxyId, n), static_cast<std::uint32_t>(entry.proxyIndex));
    batch.SetText(Key(kName, n), entry.name);
    batch.SetText(Key(kSipUrl, n), entry.sipUrl);
    batch.SetInt(Key(kType, n), entry.type);
    batch.SetText(Key(kSpeedDial, n), entry.speedDial);
}

}  // namespace

std::string_view GetPhoneTypeName(std::uint32_t type) {
    if (type < kPhoneTypeNames.size()) return kPhoneTypeNames[type];
    if (type == kNamelessType) return {};
    return kPhoneTypeNames[0];
}

std::span<const std::string_view> PhoneTypeNames() { return kPhoneTypeNames; }

std::optional<AddressBookEntry> LoadAddressBookEntry(const CSettingsStore& store, std::size_t n) {
    return ReadEntry(SettingsSnapshot(store), n);
}

std::vector<AddressBookEntry> LoadAddressBook(const CSettingsStore& store) {
    const SettingsSnapshot settings(store);
    std::vector<AddressBookEntry> entries;
    for (std::size_t n = 1;; ++n) {
        auto entry = ReadEntry(settings, n);
        if (!entry) break;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::error_code SaveAddressBook(CSettingsStore& store, std::span<const AddressBookEntry> entries) {
    {
        // Read, change and store as one step for any other user of the store.
        CVsSingleLock guard(store.lock());
        SettingsBatch batch;
        std::size_t n = 1;
        for (const AddressBookEntry& entry : entries) WriteEntry(batch, n++, entry);
        // The stored entries beyond the list go as whole entries, or they would come back into view with
        // the next append.
        const SettingsSnapshot settings(store);
        do {
            for (const std::string_view field : {kProxyId, kName, kSipUrl, kType, kSpeedDial})
                batch.Remove(Key(field, n));
        } while (settings.Int(Key(kProxyId, ++n)));
        batch.Commit(store);
    }
    // The user saved the book and is told when the disk refused it; the others go on meanwhile.
    return store.Flush();
}

std::error_code AppendAddressBookEntries(CSettingsStore& store, std::span<const AddressBookEntry> entries) {
    if (entries.empty()) return {};
    {
        // Read, change and store as one step for any other user of the store.
        CVsSingleLock guard(store.lock());
        const SettingsSnapshot settings(store);
        SettingsBatch batch;
        std::size_t n = 1;
        for (const AddressBookEntry& entry : entries) {
            while (settings.Int(Key(kProxyId, n))) ++n;
            WriteEntry(batch, n++, entry);
        }
        batch.Commit(store);
    }
    return store.Flush();
}

std::error_code AppendAddressBookEntry(CSettingsStore& store, const AddressBookEntry& entry) {
    return AppendAddressBookEntries(store, std::span(&entry, 1));
}

}  // namespace ringwell
