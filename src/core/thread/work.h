// A unit of work for another thread: a callable that is run once, there, and owns what it carries.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace ringwell {

// Work items of the older form: an object whose Execute is called with an argument. Items made for one
// use free themselves in Execute; shared items live for the whole process.
class IVsWorkItem {
  public:
    virtual void Execute(std::uintptr_t argument) = 0;

  protected:
    ~IVsWorkItem() = default;
};

// Move-only, so that a call can carry the buffers it hands to its callee. Work that never runs (its thread
// is gone and it cannot run elsewhere) is destroyed, and what it carries with it. A callable of a few words,
// as a queued call is, is held in place; only larger ones cost an allocation.
class VsWork {
  public:
    VsWork() = default;
    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, VsWork> && std::invocable<std::remove_cvref_t<F>&>)
        VsWork(F&& f) {  // NOLINT(google-explicit-constructor, bugprone-forwarding-reference-overload): any
                         // callable is work, and the constraint leaves moves to the move constructor
        using Callable = std::remove_cvref_t<F>;
        if constexpr (kFitsInPlace<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(f));
            ops_ = &kInPlaceOps<Callable>;
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(f)));
            ops_ = &kOnHeapOps<Callable>;
        }
    }

    VsWork(VsWork&& other) noexcept { TakeFrom(other); }
    VsWork& operator=(VsWork&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    VsWork(const VsWork&) = delete;
    VsWork& operator=(const VsWork&) = delete;
    ~VsWork() { Reset(); }

    // An item of the older form, run with its argument.
    static VsWork FromItem(IVsWorkItem* item, std::uintptr_t argument) {
        if (!item) return {};
        return VsWork([item, argument] { item->Execute(argument); });
    }

    explicit operator bool() const { return ops_ != nullptr; }
    void operator()() { ops_->run(storage_); }

  private:
    static constexpr std::size_t kInPlaceSize = 4 * sizeof(void*);

    struct Ops {
        void (*run)(void* storage);
        void (*move)(void* to, void* from) noexcept;  // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
    };

    template <class F>
    static constexpr bool kFitsInPlace =
        sizeof(F) <= kInPlaceSize &&  // NOLINT(misc-redundant-expression): both sides depend on F
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    template <class F>
    static F* InPlace(void* storage) {
        return std::launder(static_cast<F*>(storage));
    }
    template <class F>
    static F*& OnHeap(void* storage) {
        return *std::launder(static_cast<F**>(storage));
    }

    template <class F>
    static constexpr Ops kInPlaceOps{
        [](void* s) { (*InPlace<F>(s))(); },
        [](void* to, void* from) noexcept {
            ::new (to) F(std::move(*InPlace<F>(from)));
            InPlace<F>(from)->~F();
        },
        [](void* s) noexcept { InPlace<F>(s)->~F(); },
    };
    template <class F>
    static constexpr Ops kOnHeapOps{
        [](void* s) { (*OnHeap<F>(s))(); },
        [](void* to, void* from) noexcept { ::new (to) F*(OnHeap<F>(from)); },
        [](void* s) noexcept { delete OnHeap<F>(s); },
    };

    void TakeFrom(VsWork& other) noexcept {
        if (!other.ops_) return;
        other.ops_->move(storage_, other.storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void Reset() noexcept {
        if (ops_) std::exchange(ops_, nullptr)->destroy(storage_);
    }

    alignas(std::max_align_t) std::byte storage_[kInPlaceSize];
    const Ops* ops_ = nullptr;
};

}  // namespace ringwell
