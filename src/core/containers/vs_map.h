// An associative container that remembers order. Lookups by key take constant time on average; a walk
// runs over the entries in the order their keys first entered, or in the order the owner arranged with
// the positional setters and moves. A map is not locked: it belongs to its owner's thread, or its owner
// guards it.
#pragma once

#include <cstdint>
#include <iterator>
#include <list>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/containers/map_key_traits.h"
#include "core/text/vs_string.h"

namespace ringwell {

template <typename Key, typename Value, typename Traits = MapKeyTraits<Key>>
class CVsMap {
  public:
    // One entry. Its key never changes; its value is the caller's to read and write. The entry stays at
    // the same address until it is removed, so its address serves as a position.
    struct Association {
        Association(Key k, Value v) : key(std::move(k)), value(std::move(v)) {}
        const Key key;
        Value value;
    };
    using KeyView = typename Traits::View;
    using iterator = typename std::list<Association>::iterator;
    using const_iterator = typename std::list<Association>::const_iterator;

    explicit CVsMap(KeyCase keyCase = KeyCase::Exact) : index_(0, Hasher{keyCase}, Matcher{keyCase}) {}
    CVsMap(const CVsMap& other) : CVsMap(other.GetKeyCase()) {
        for (const auto& entry : other.items_) Insert(items_.end(), Traits::ViewOf(entry.key), entry.value);
    }
    CVsMap& operator=(const CVsMap& other) {
        if (this != &other) {
            CVsMap copy(other);
            swap(copy);
        }
        return *this;
    }
    CVsMap(CVsMap&&) noexcept = default;
    CVsMap& operator=(CVsMap&&) noexcept = default;
    ~CVsMap() = default;

    void swap(CVsMap& other) noexcept {
        items_.swap(other.items_);
        index_.swap(other.index_);
    }

    [[nodiscard]] int GetCount() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] bool IsEmpty() const { return items_.empty(); }

    [[nodiscard]] KeyCase GetKeyCase() const { return index_.hash_function().keyCase; }
    // The owner chooses before the first entry goes in; a map that holds entries refuses the change.
    bool SetKeyCase(KeyCase keyCase) {
        if (!items_.empty()) return false;
        index_ = Index(0, Hasher{keyCase}, Matcher{keyCase});
        return true;
    }

    // The entry of the key, or null.
    [[nodiscard]] Association* Lookup(KeyView key) {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &*found->second;
    }
    [[nodiscard]] const Association* Lookup(KeyView key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &*found->second;
    }
    [[nodiscard]] bool Contains(KeyView key) const { return index_.contains(key); }

    // The value of the key. A key not yet present enters at the tail with a value-initialised value (0,
    // null, an empty text); a present key keeps its place.
    Value& operator[](KeyView key) {
        return FindOrInsert(items_.end(), key, [] { return Value{}; }).first->value;
    }

    // Replaces the value of a present key, which keeps its place, or adds the key at the tail.
    Association& SetAt(KeyView key, Value value) {
        const auto [place, added] = FindOrInsert(items_.end(), key, [&value] { return std::move(value); });
        if (!added) place->value = std::move(value);
        return *place;
    }

    // Sets the key's value and places its entry right after `position`, or at the tail when there is no
    // position; a present key moves there. Null, and no change, when `position` is not an entry of this
    // map. Setting a key after or before its own entry leaves it where it is.
    Association* SetAfter(const Association* position, KeyView key, Value value) {
        return SetAndPlace(PlaceAfter(position), key, std::move(value));
    }
    // As SetAfter, but before `position`, or at the head when there is no position.
    Association* SetBefore(const Association* position, KeyView key, Value value) {
        return SetAndPlace(PlaceBefore(position), key, std::move(value));
    }

    // Moves an entry right after (before) `position`, or to the tail (head) when there is no position.
    // False, and no change, when either is not an entry of this map.
    bool MoveAfter(const Association* entry, const Association* position) {
        return Move(entry, PlaceAfter(position));
    }
    bool MoveBefore(const Association* entry, const Association* position) {
        return Move(entry, PlaceBefore(position));
    }
    bool MoveToHead(const Association* entry) { return MoveBefore(entry, nullptr); }
    bool MoveToTail(const Association* entry) { return MoveAfter(entry, nullptr); }

    // Removes an entry of this map; null, or an entry of another map, is ignored. Values that are
    // pointers are not the map's: what they point to stays.
    bool RemoveAt(const Association* entry) {
        const auto place = PlaceOf(entry);
        if (place == items_.end()) return false;
        Erase(place);
        return true;
    }
    bool RemoveKey(KeyView key) { return RemoveAt(Lookup(key)); }
    // Removes every entry for which the predicate holds, walking in order; returns how many went.
    template <typename Predicate>
    int RemoveIf(Predicate predicate) {
        int removed = 0;
        for (auto place = items_.begin(); place != items_.end();) {
            if (predicate(std::as_const(*place))) {
                place = Erase(place);
                ++removed;
            } else {
                ++place;
            }
        }
        return removed;
    }
    void RemoveAll() {
        index_.clear();
        items_.clear();
    }

    // Sets every key of the other map, in its order, to its value there.
    void SetAll(const CVsMap& other) {
        if (&other == this) return;
        for (const auto& entry : other.items_) SetAt(Traits::ViewOf(entry.key), entry.value);
    }

    [[nodiscard]] Association* GetHead() { return items_.empty() ? nullptr : &items_.front(); }
    [[nodiscard]] const Association* GetHead() const { return items_.empty() ? nullptr : &items_.front(); }
    [[nodiscard]] Association* GetTail() { return items_.empty() ? nullptr : &items_.back(); }
    [[nodiscard]] const Association* GetTail() const { return items_.empty() ? nullptr : &items_.back(); }

    [[nodiscard]] iterator begin() { return items_.begin(); }
    [[nodiscard]] iterator end() { return items_.end(); }
    [[nodiscard]] const_iterator begin() const { return items_.begin(); }
    [[nodiscard]] const_iterator end() const { return items_.end(); }

  private:
    // The standard index keeps each entry's hash beside it unless the hash is declared non-throwing.
    // Text keys want it kept, so that a rehash or a walk along a chain rarely reaches the key's bytes;
    // small keys hash for nothing and are better without.
    struct Hasher {
        KeyCase keyCase;
        std::size_t operator()(const KeyView& key) const noexcept(!Traits::kKeepHash) {
            return Traits::Hash(key, keyCase);
        }
    };
    struct Matcher {
        KeyCase keyCase;
        bool operator()(const KeyView& a, const KeyView& b) const { return Traits::Equal(a, b, keyCase); }
    };
    // Each indexed view looks at the key of its own list entry, which never moves.
    using Index = std::unordered_map<KeyView, iterator, Hasher, Matcher>;

    iterator Insert(const_iterator place, KeyView key, Value value) {
        const auto entry = items_.emplace(place, Key(key), std::move(value));
        index_.emplace(Traits::ViewOf(entry->key), entry);
        return entry;
    }

    // The key's entry, and whether it was just added: an absent key enters at `place` with the value
    // that `make` gives. A key that is its own view is found and claimed in one walk of the index.
    template <typename Make>
    std::pair<iterator, bool> FindOrInsert(const_iterator place, KeyView key, Make make) {
        if constexpr (std::is_same_v<KeyView, Key>) {
            const auto [slot, added] = index_.try_emplace(key, items_.end());
            if (added) slot->second = items_.emplace(place, key, make());
            return {slot->second, added};
        } else {
            if (const auto found = index_.find(key); found != index_.end()) return {found->second, false};
            return {Insert(place, key, make()), true};
        }
    }

    iterator Erase(iterator place) {
        index_.erase(Traits::ViewOf(place->key));
        return items_.erase(place);
    }

    // The list place of an entry of this map; end() for null or for an entry that is not ours.
    iterator PlaceOf(const Association* entry) {
        if (entry == nullptr) return items_.end();
        const auto found = index_.find(Traits::ViewOf(entry->key));
        if (found == index_.end() || &*found->second != entry) return items_.end();
        return found->second;
    }

    // Where an entry goes to stand after (before) the position: the tail (head) when there is none;
    // nothing when the position is not ours.
    std::optional<iterator> PlaceAfter(const Association* position) {
        if (position == nullptr) return items_.end();
        const auto place = PlaceOf(position);
        if (place == items_.end()) return std::nullopt;
        return std::next(place);
    }
    std::optional<iterator> PlaceBefore(const Association* position) {
        if (position == nullptr) return items_.begin();
        const auto place = PlaceOf(position);
        if (place == items_.end()) return std::nullopt;
        return place;
    }

    bool Move(const Association* entry, std::optional<iterator> target) {
        const auto place = PlaceOf(entry);
        if (place == items_.end() || !target) return false;
        items_.splice(*target, items_, place);
        return true;
    }

    Association* SetAndPlace(std::optional<iterator> target, KeyView key, Value value) {
        if (!target) return nullptr;
        const auto [place, added] = FindOrInsert(*target, key, [&value] { return std::move(value); });
        if (!added) {
            place->value = std::move(value);
            items_.splice(*target, items_, place);
        }
        return &*place;
    }

    std::list<Association> items_;
    Index index_;
};

// The instances the phone names: maps keyed by 32-bit ids, and text-keyed maps (text to text unless
// another value is given), exact or without regard to case as their owner sets.
template <typename Value>
using CVsDwordMap = CVsMap<std::uint32_t, Value>;
template <typename Value = CVsString>
using CVsStringMap = CVsMap<CVsString, Value>;

}  // namespace ringwell
