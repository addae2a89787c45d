#include "net/dns_cache.h"

#include "core/text/ascii.h"
#include "core/time/tick.h"

namespace ringwell {

std::string CVsDnsCache::Key(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = ToUpperAscii(c);
    return key;
}

bool CVsDnsCache::Lookup(std::string_view name, AddressList& out, std::uint64_t now) const {
    const std::lock_guard guard(lock_);
    const auto found = entries_.find(Key(name));
    if (found == entries_.end() || now > found->second.expiry) return false;
    out = found->second.addresses;
    return true;
}

bool CVsDnsCache::Lookup(std::string_view name, AddressList& out) const {
    return Lookup(name, out, VsGetTickCount64());
}

void CVsDnsCache::Store(std::string_view name, std::uint64_t expiry, const AddressList& addresses) {
    const std::lock_guard guard(lock_);
    if (expiry == 0) {
        entries_.erase(Key(name));
        return;
    }
    std::string key = Key(name);
    if (entries_.size() >= kMostEntries && entries_.find(key) == entries_.end()) {
        const std::uint64_t now = VsGetTickCount64();
        std::erase_if(entries_, [now](const auto& entry) { return now > entry.second.expiry; });
        if (entries_.size() >= kMostEntries) return;
    }
    entries_[std::move(key)] = Entry{expiry, addresses};
}

void CVsDnsCache::Clear() {
    const std::lock_guard guard(lock_);
    entries_.clear();
}

CVsDnsCache& VsDnsCache() {
    static CVsDnsCache cache;
    return cache;
}

}  // namespace ringwell
