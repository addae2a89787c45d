#include "ui/dialogs/address_book_store.h"

#include "core/text/ascii.h"
#include "platform/registry_file.h"
#include "platform/registry_roots.h"
#include "settings/setting_number.h"

namespace ringwell {

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = ToLowerAscii(c);
    return lowered;
}

bool IsText(const platform::RegistryValue& value) {
    return value.type == RegistryType::String || value.type == RegistryType::ExpandString;
}

}  // namespace

std::string RecordKey(std::string_view section, std::string_view field, std::size_t n) {
    std::string key(section);
    key += ':';
    key += field;
    key += std::to_string(n);
    return key;
}

SettingsSnapshot::SettingsSnapshot(const CSettingsStore& store) : store_(store) {
    CVsSingleLock guard(store.lock());
    values_ = store.PersistedValues();
    index_.reserve(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) index_.emplace(Lowered(values_[i].name), i);
}

const platform::RegistryValue* SettingsSnapshot::Persisted(std::string_view key) const {
    const auto found = index_.find(Lowered(key));
    return found == index_.end() ? nullptr : &values_[found->second].value;
}

std::optional<std::uint32_t> SettingsSnapshot::Int(std::string_view key) const {
    if (const auto* value = Persisted(key); value != nullptr && value->type == RegistryType::Dword) {
        return value->number;
    }
    CVsSingleLock guard(store_.lock());
    if (const auto* entry = store_.memory().Lookup(key)) return ParseSettingDword(entry->value.view());
    return std::nullopt;
}

std::string SettingsSnapshot::Text(std::string_view key, std::string_view defaultValue) const {
    if (const auto* value = Persisted(key); value != nullptr && IsText(*value)) return value->text;
    CVsSingleLock guard(store_.lock());
    if (const auto* entry = store_.memory().Lookup(key)) return entry->value.str();
    return std::string(defaultValue);
}

void SettingsBatch::SetText(std::string_view key, std::string_view value) {
    changes_.push_back({std::string(key), RegistryValue::String(std::string(value))});
}

void SettingsBatch::SetInt(std::string_view key, std::uint32_t value) {
    changes_.push_back({std::string(key), RegistryValue::Dword(value)});
}

void SettingsBatch::Remove(std::string_view key) { changes_.push_back({std::string(key), std::nullopt}); }

void SettingsBatch::Commit(CSettingsStore& store) {
    if (changes_.empty()) return;
    std::vector<CSettingsStore::PersistedEdit> edits;
    edits.reserve(changes_.size());
    for (Change& change : changes_) edits.push_back({std::move(change.key), std::move(change.value)});
    store.PersistAll(edits);
    changes_.clear();
}

}  // namespace ringwell
