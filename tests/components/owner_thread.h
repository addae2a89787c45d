// A dispatcher thread for a test's manager to run on, and the means to hold it still: while the thread is
// blocked, calls pile up in its queue and the caller's own values go away before any call runs.
#pragma once

#include <future>
#include <thread>

#include "core/thread/event.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell::testing {

class OwnerThread {
  public:
    OwnerThread() : id_(VsGetWorkDispatcher().Start(kNormalPriority, true)) {
        std::promise<std::thread::id> ran;
        auto where = ran.get_future();
        CVsWorkDispatcher::PostWork(Target(), VsWork([&ran] { ran.set_value(std::this_thread::get_id()); }));
        thread_ = where.get();
    }
    OwnerThread(const OwnerThread&) = delete;
    OwnerThread& operator=(const OwnerThread&) = delete;
    ~OwnerThread() {
        Release();
        Stop();
    }

    [[nodiscard]] VsWorkTarget Target() const { return VsWorkTarget::ForThread(id_); }
    [[nodiscard]] std::thread::id SystemId() const { return thread_; }

    // Queues work that keeps the thread busy until Release.
    void Block() {
        released_ = std::promise<void>();
        CVsWorkDispatcher::PostWork(Target(),
                                    VsWork([gate = released_.get_future().share()] { gate.wait(); }));
        blocked_ = true;
    }
    void Release() {
        if (blocked_) released_.set_value();
        blocked_ = false;
    }
    // Ends the thread once it has run what was queued before.
    void Stop() {
        if (id_ != 0) VsGetWorkDispatcher().StopThread(id_, kVsInfinite);
        id_ = 0;
    }

  private:
    VsThreadId id_;
    std::thread::id thread_;
    std::promise<void> released_;
    bool blocked_ = false;
};

}  // namespace ringwell::testing
