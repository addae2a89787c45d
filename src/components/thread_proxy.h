// The thread proxy of one interface of a manager: another thread calls it, and each call is queued to
// the manager's own thread and run there against the manager's own implementation. The proxy lives inside
// its manager and shares the manager's count, so holding the proxy holds the manager; every reference
// dropped through it is dropped on the manager's thread, where the manager therefore ends.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include "components/queued_call.h"
#include "core/thread/component.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

template <class I>
class ThreadProxy : public I, public IVsProxyComponent {
  public:
    // The proxy of `target`, whose count it shares. It queues nothing until it is bound to a thread.
    explicit ThreadProxy(I& target) : target_(&target), outer_(&target) {}
    ThreadProxy(const ThreadProxy&) = delete;
    ThreadProxy& operator=(const ThreadProxy&) = delete;

    // IVsUnknown gives the proxy itself and I gives the proxy's I; never the manager's own implementation.
    void* QueryInterface(const Guid& iid) override {
        if (iid == IVsUnknown::kIid) return static_cast<void*>(static_cast<IVsUnknown*>(this));
        if (iid == I::kIid) return static_cast<void*>(static_cast<I*>(this));
        return nullptr;
    }
    // The manager's new count.
    std::int32_t AddRef() override { return Outer()->AddRef(); }
    // The manager's reference is dropped on its own thread; the answer is always 1, since the count that
    // matters changes there, later.
    std::int32_t Release() override {
        IVsUnknown* outer = Outer();
        const VsWorkTarget where = Where();
        if (!where.IsSet()) {
            outer->Release();
            return 1;
        }
        CVsWorkDispatcher::PostWork(where, VsWork([outer] { outer->Release(); }));
        return 1;
    }

    // A null target or outer keeps the one held; `target` is the manager's I, as a void pointer to I.
    void Bind(void* target, IVsUnknown* outer, const VsWorkTarget& where) override {
        std::scoped_lock lock(mutex_);
        if (target) target_ = static_cast<I*>(target);
        if (outer) outer_ = outer;
        where_ = where;
    }
    [[nodiscard]] bool IsBound() const { return Where().IsSet(); }

    // The proxy's I as the void pointer that the dispatcher hands to those who look it up by name.
    [[nodiscard]] void* AsPublished() { return static_cast<void*>(static_cast<I*>(this)); }

  protected:
    ~ThreadProxy() override = default;

    // Queues one call of the operation with copies of the arguments, and returns at once. A proxy that is
    // not bound refuses the call: the program binds every proxy before it starts its manager.
    template <class R, class... Params, class... Args>
    void Post(R (I::*operation)(Params...), Args&&... args) {
        I* target = nullptr;
        VsWorkTarget where;
        {
            std::scoped_lock lock(mutex_);
            target = target_;
            where = where_;
        }
        if (!where.IsSet()) return;
        CVsWorkDispatcher::PostWork(
            where, MakeQueuedCall(ComponentPtr<I>(target), operation, std::forward<Args>(args)...));
    }

  private:
    [[nodiscard]] IVsUnknown* Outer() const {
        std::scoped_lock lock(mutex_);
        return outer_;
    }
    [[nodiscard]] VsWorkTarget Where() const {
        std::scoped_lock lock(mutex_);
        return where_;
    }

    mutable std::mutex mutex_;
    I* target_;
    IVsUnknown* outer_;
    VsWorkTarget where_;
};

}  // namespace ringwell
