// How a CVsMap hashes and compares its keys. Small keys that copy as bytes (numbers, identifiers) are
// compared by value; text keys are compared as views of their bytes, exactly or without regard to ASCII
// letter case, as the map's owner chooses.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>

#include "core/containers/string_hash.h"
#include "core/text/ascii.h"
#include "core/text/vs_string.h"

namespace ringwell {

// Whether a text-keyed map tells "Via" from "VIA". Keys of other types ignore it.
enum class KeyCase { Exact, Ignore };

// A specialisation gives: View, the form in which a key is looked up and indexed (it must stay valid
// while the key it views is unchanged and unmoved); ViewOf; Hash; Equal; and kKeepHash, whether the
// index should keep each key's hash rather than compute it again.
template <typename Key>
struct MapKeyTraits;

template <typename Key>
requires std::is_trivially_copyable_v<Key>
struct MapKeyTraits<Key> {
    using View = Key;
    static constexpr bool kKeepHash = false;
    static View ViewOf(const Key& key) { return key; }
    static std::size_t Hash(const View& key, KeyCase /*unused*/) { return std::hash<Key>{}(key); }
    static bool Equal(const View& a, const View& b, KeyCase /*unused*/) { return a == b; }
};

template <>
struct MapKeyTraits<CVsString> {
    using View = std::string_view;
    static constexpr bool kKeepHash = true;
    static View ViewOf(const CVsString& key) { return key.view(); }
    static std::size_t Hash(View key, KeyCase keyCase) {
        return keyCase == KeyCase::Ignore ? HashStringNoCase(key) : HashString(key);
    }
    static bool Equal(View a, View b, KeyCase keyCase) {
        return keyCase == KeyCase::Ignore ? EqualsNoCase(a, b) : a == b;
    }
};

}  // namespace ringwell
