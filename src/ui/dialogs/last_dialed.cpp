#include "ui/dialogs/last_dialed.h"

#include <algorithm>

#include "settings/settings_accessors.h"

namespace ringwell {

std::string LastDialedKey(std::size_t position) { return "last_dialed:Number" + std::to_string(position); }

void LastDialedList::Load() {
    numbers_.clear();
    for (std::size_t n = 1; n <= kStoredLimit; ++n) {
        const CVsString value = GetSetting(LastDialedKey(n), "");
        if (!value.IsEmpty()) numbers_.emplace_back(value.view());
    }
}

void LastDialedList::Save() const {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return;
    // Every dial moves the whole list down by one, so the list goes to the disk in one write.
    std::vector<CSettingsStore::TextWrite> writes;
    std::size_t n = 1;
    for (const std::string& number : numbers_) {
        if (!number.empty()) writes.push_back({LastDialedKey(n), number});
        ++n;
    }
    for (; n <= kStoredLimit; ++n) writes.push_back({LastDialedKey(n), std::nullopt});
    store->SetSettings(writes);
}

void LastDialedList::Add(std::string_view number) {
    if (number.empty()) return;
    std::vector<std::string> updated;
    updated.reserve(numbers_.size() + 1);
    updated.emplace_back(number);
    for (std::string& entry : numbers_) {
        if (entry != number && updated.size() < kStoredLimit) updated.push_back(std::move(entry));
    }
    numbers_ = std::move(updated);
}

void LastDialedList::Remove(std::string_view number) {
    std::erase_if(numbers_, [number](const std::string& entry) { return entry == number; });
}

}  // namespace ringwell
