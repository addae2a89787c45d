#include "sip/message/sip_param_map.h"

#include "core/text/ascii.h"

namespace ringwell {

namespace {

constexpr std::size_t kIndexFrom = 16;

std::string FoldedKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = ToLowerAscii(c);
    return key;
}

}  // namespace

std::ptrdiff_t SipParamMap::IndexOf(std::string_view name) const {
    if (entries_.size() >= kIndexFrom) {
        const auto found = index_.find(FoldedKey(name));
        return found == index_.end() ? -1 : static_cast<std::ptrdiff_t>(found->second);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (EqualsNoCase(entries_[i].name.view(), name)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

const CVsString* SipParamMap::Find(std::string_view name) const {
    const auto at = IndexOf(name);
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)].value;
}

void SipParamMap::Set(std::string_view name, std::string_view value) {
    const auto at = IndexOf(name);
    if (at >= 0) {
        entries_[static_cast<std::size_t>(at)].value = CVsString(value);
        return;
    }
    entries_.push_back({CVsString(name), CVsString(value)});
    if (entries_.size() == kIndexFrom) {
        RebuildIndex();
    } else if (entries_.size() > kIndexFrom) {
        index_.emplace(FoldedKey(name), entries_.size() - 1);
    }
}

bool SipParamMap::Remove(std::string_view name) {
    const auto at = IndexOf(name);
    if (at < 0) return false;
    entries_.erase(entries_.begin() + at);
    RebuildIndex();
    return true;
}

void SipParamMap::Clear() {
    entries_.clear();
    if (!index_.empty()) index_.clear();
}

void SipParamMap::RebuildIndex() {
    if (!index_.empty()) index_.clear();
    if (entries_.size() < kIndexFrom) return;
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(FoldedKey(entries_[i].name.view()), i);
}

bool operator==(const SipParamMap& a, const SipParamMap& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    for (std::size_t i = 0; i < a.entries_.size(); ++i) {
        if (!EqualsNoCase(a.entries_[i].name.view(), b.entries_[i].name.view())) return false;
        if (a.entries_[i].value != b.entries_[i].value) return false;
    }
    return true;
}

}  // namespace ringwell
