// Components: objects that count their references and answer for their interfaces by identifier, the
// pointer that owns one reference, and the two interfaces every threaded part of the phone speaks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/text/guid.h"

namespace ringwell {

// The root of every interface. An interface derives from it virtually, so that a component with several
// interfaces has one count and one QueryInterface.
class IVsUnknown {
  public:
    // {00000000-0000-0000-C000-000000000046}
    static constexpr Guid kIid = Guid::FromFields(0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});

    // The pointer to the interface named by iid, as that interface's type, or null when the object has no
    // such interface. No reference is added: a caller that keeps the pointer takes its own.
    virtual void* QueryInterface(const Guid& iid) = 0;
    // Both return the new count.
    virtual std::int32_t AddRef() = 0;
    virtual std::int32_t Release() = 0;

  protected:
    virtual ~IVsUnknown() = default;
};

// The lifecycle of a component that runs on a thread: the phases of start-up and shutdown.
class IVsThreadComponent : public virtual IVsUnknown {
  public:
    // {6870DA88-619D-44c3-A987-F8A6980C7ED8}
    static constexpr Guid kIid =
        Guid::FromFields(0x6870DA88, 0x619D, 0x44C3, {0xA9, 0x87, 0xF8, 0xA6, 0x98, 0x0C, 0x7E, 0xD8});

    virtual std::int32_t OnStart(std::uint32_t phase) = 0;
    virtual std::int32_t OnStop(std::uint32_t phase) = 0;
    virtual std::int32_t OnPhase(std::uint32_t phase) = 0;
};

// A single notification with two values; the timer queue calls it with an entry's id and a reason.
class IVsNotify : public virtual IVsUnknown {
  public:
    // {0748D919-D117-4e0b-9835-04F37942A5E5}
    static constexpr Guid kIid =
        Guid::FromFields(0x0748D919, 0xD117, 0x4E0B, {0x98, 0x35, 0x04, 0xF3, 0x79, 0x42, 0xA5, 0xE5});

    virtual std::int32_t Notify(std::uint32_t a, std::uint32_t b) = 0;
};

// The interface I of an object, or null; adds no reference.
template <class I>
I* QueryInterface(IVsUnknown* object) {
    return object ? static_cast<I*>(object->QueryInterface(I::kIid)) : nullptr;
}

// A reference-counted component. The count starts at 1, belonging to whoever created the object; the
// Release that brings it to 0 destroys the object on the thread that calls it.
class CVsSimpleComponent : public virtual IVsUnknown {
  public:
    CVsSimpleComponent(const CVsSimpleComponent&) = delete;
    CVsSimpleComponent& operator=(const CVsSimpleComponent&) = delete;

    // IVsUnknown gives the object itself; any other identifier is asked of the exposed interfaces, the one
    // exposed last first.
    void* QueryInterface(const Guid& iid) override;
    std::int32_t AddRef() override;
    std::int32_t Release() override;

    [[nodiscard]] std::int32_t GetRefCount() const { return refs_.load(std::memory_order_acquire); }

  protected:
    CVsSimpleComponent() = default;
    ~CVsSimpleComponent() override = default;

    // Ends the object's life after its last Release. The default deletes it.
    virtual void Destroy();

    // Makes QueryInterface answer I's identifier with the given pointer, which may also belong to another
    // object that answers on this one's behalf.
    template <class I>
    void ExposeInterface(std::type_identity_t<I>* itf) {
        ExposeInterface(I::kIid, static_cast<void*>(itf));
    }
    void ExposeInterface(const Guid& iid, void* pointer) { interfaces_.push_back({iid, pointer}); }

  private:
    struct InterfaceEntry {
        Guid iid;
        void* pointer;
    };

    std::atomic<std::int32_t> refs_{1};
    std::vector<InterfaceEntry> interfaces_;
};

// Null-safe reference counting for the few places that hold raw interface pointers; 0 for null.
inline std::int32_t VsAddRef(IVsUnknown* object) { return object ? object->AddRef() : 0; }
inline std::int32_t VsRelease(IVsUnknown* object) { return object ? object->Release() : 0; }

// Owns one reference to a component: copies add one, destruction gives it back.
template <class T>
class ComponentPtr {
  public:
    ComponentPtr() = default;
    ComponentPtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    // Shares the object: a reference of its own is added.
    explicit ComponentPtr(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    // Takes over a reference that the caller holds, such as the first one of a new object.
    [[nodiscard]] static ComponentPtr Adopt(T* object) {
        ComponentPtr p;
        p.object_ = object;
        return p;
    }

    ComponentPtr(const ComponentPtr& other) : ComponentPtr(other.object_) {}
    ComponentPtr(ComponentPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> ComponentPtr(const ComponentPtr<U>& other)
        : ComponentPtr(static_cast<T*>(other.get())) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> ComponentPtr(ComponentPtr<U>&& other)
    noexcept : object_(other.Detach()) {}  // NOLINT

    ComponentPtr& operator=(ComponentPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComponentPtr() { reset(); }

    void reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }
    // Hands the reference to the caller, who must give it back.
    [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

    [[nodiscard]] T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    friend bool operator==(const ComponentPtr& a, const ComponentPtr& b) { return a.object_ == b.object_; }
    friend bool operator==(const ComponentPtr& a, std::nullptr_t) { return a.object_ == nullptr; }

  private:
    T* object_ = nullptr;
};

// Creates a component; the pointer owns its first reference.
template <class T, class... Args>
[[nodiscard]] ComponentPtr<T> MakeComponent(Args&&... args) {
    return ComponentPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The interface I of an object as an owning pointer; empty when the object has none.
template <class I>
[[nodiscard]] ComponentPtr<I> QueryInterfacePtr(IVsUnknown* object) {
    return ComponentPtr<I>(QueryInterface<I>(object));
}

}  // namespace ringwell
