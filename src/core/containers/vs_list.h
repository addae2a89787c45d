// A sequence whose elements keep their place in memory: positions (iterators) stay valid until their own
// element is removed, so an owner can keep one and insert or remove there in constant time. end() stands
// for "no position". A list is not locked: it belongs to its owner's thread, or its owner guards it.
#pragma once

#include <concepts>
#include <list>
#include <optional>
#include <utility>

namespace ringwell {

template <typename T>
class CVsList {
  public:
    using iterator = typename std::list<T>::iterator;
    using const_iterator = typename std::list<T>::const_iterator;

    CVsList() = default;

    [[nodiscard]] int GetCount() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] bool IsEmpty() const { return items_.empty(); }

    iterator AddTail(T value) { return items_.insert(items_.end(), std::move(value)); }
    iterator AddHead(T value) { return items_.insert(items_.begin(), std::move(value)); }
    // Inserts before the position. With no position (end()) the value goes to the head, not the tail:
    // a search for the place to insert that finds none puts the value first.
    iterator InsertBefore(const_iterator position, T value) {
        if (position == items_.cend()) return AddHead(std::move(value));
        return items_.insert(position, std::move(value));
    }
    // Appends a copy of every element of the other list, in order; appending a list to itself does
    // nothing.
    void AppendList(const CVsList& other) {
        if (&other == this) return;
        items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }

    // Removes the element at the position; no position is ignored. Returns the position after it.
    iterator RemoveAt(const_iterator position) {
        if (position == items_.cend()) return items_.end();
        return items_.erase(position);
    }
    // Takes the head element out of the list; nothing when the list is empty.
    std::optional<T> RemoveHead() {
        if (items_.empty()) return std::nullopt;
        std::optional<T> head(std::move(items_.front()));
        items_.pop_front();
        return head;
    }
    void RemoveAll() { items_.clear(); }

    // Copies the element at the position into `out` and advances the position. At no position `out`
    // becomes an empty element (an empty text, an address with no host) and the position stays.
    template <typename Position>
    requires std::same_as<Position, iterator> || std::same_as<Position, const_iterator> T& GetNext(
        Position& position, T& out) const {
        if (position == items_.cend()) {
            out = T{};
        } else {
            out = *position;
            ++position;
        }
        return out;
    }

    [[nodiscard]] T* GetHead() { return items_.empty() ? nullptr : &items_.front(); }
    [[nodiscard]] const T* GetHead() const { return items_.empty() ? nullptr : &items_.front(); }
    [[nodiscard]] T* GetTail() { return items_.empty() ? nullptr : &items_.back(); }
    [[nodiscard]] const T* GetTail() const { return items_.empty() ? nullptr : &items_.back(); }

    [[nodiscard]] iterator begin() { return items_.begin(); }
    [[nodiscard]] iterator end() { return items_.end(); }
    [[nodiscard]] const_iterator begin() const { return items_.begin(); }
    [[nodiscard]] const_iterator end() const { return items_.end(); }

    friend bool operator==(const CVsList& a, const CVsList& b) { return a.items_ == b.items_; }

  private:
    std::list<T> items_;
};

}  // namespace ringwell
