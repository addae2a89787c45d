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
    std::size_t n = 1;
    for (const std::string& number : numbers_) {
        if (!number.empty()) SetSetting(LastDialedKey(n), number, false);
        ++n;
    }
    for (; n <= kStoredLimit; ++n) {
        if (!GetSetting(LastDialedKey(n), "").IsEmpty()) RestoreSetting(LastDialedKey(n));
    }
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
