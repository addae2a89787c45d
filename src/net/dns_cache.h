// Remembers the outcome of SRV and host look-ups by query name for as long as the answer allowed, failures
// included. It holds a bounded number of names: strangers who make names up cannot make it grow for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/inet_address.h"

namespace ringwell {

class CVsDnsCache {
  public:
    static constexpr std::size_t kMostEntries = 4096;

    // True while an entry exists and `now` is not past its expiry; the list then gets a copy (possibly
    // empty: a remembered failure). On false the list is left alone.
    bool Lookup(std::string_view name, AddressList& out, std::uint64_t now) const;
    bool Lookup(std::string_view name, AddressList& out) const;
    // An expiry of 0 stores nothing and removes any entry of the name. When the cache is full, the expired
    // entries go; a new name that still finds no room is not kept.
    void Store(std::string_view name, std::uint64_t expiry, const AddressList& addresses);
    void Clear();

  private:
    struct Entry {
        std::uint64_t expiry = 0;
        AddressList addresses;
    };
    static std::string Key(std::string_view name);

    mutable std::mutex lock_;
    std::unordered_map<std::string, Entry> entries_;
};

// The process's one cache, shared by every thread that resolves names.
CVsDnsCache& VsDnsCache();

}  // namespace ringwell
