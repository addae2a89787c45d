// Parameters or headers of a SIP URI: names without regard to case, kept in the order they first came.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/vs_string.h"

namespace ringwell {

class SipParamMap {
  public:
    struct Entry {
        CVsString name;
        CVsString value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    [[nodiscard]] const CVsString* Find(std::string_view name) const;
    // A present name keeps its place and takes the new value; a new one goes to the end.
    void Set(std::string_view name, std::string_view value);
    bool Remove(std::string_view name);
    void Clear();

    [[nodiscard]] bool IsEmpty() const { return entries_.empty(); }
    [[nodiscard]] std::size_t Size() const { return entries_.size(); }
    [[nodiscard]] const std::vector<Entry>& Entries() const { return entries_; }
    [[nodiscard]] auto begin() const { return entries_.begin(); }
    [[nodiscard]] auto end() const { return entries_.end(); }

    // Equal entries in the same order; names compare without regard to case.
    friend bool operator==(const SipParamMap& a, const SipParamMap& b);

  private:
    [[nodiscard]] std::ptrdiff_t IndexOf(std::string_view name) const;
    void RebuildIndex();

    std::vector<Entry> entries_;
    // Only long lists get an index, so that a URI of a thousand parameters still reads in linear time.
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace ringwell
