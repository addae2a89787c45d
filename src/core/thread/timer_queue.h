// The process's timer service: targets registered with a period are notified from one timer thread when
// they are due. The thread sleeps until the earliest entry is due, or until an entry is added or removed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/thread/component.h"
#include "core/thread/critical_section.h"
#include "core/thread/thread.h"
#include "core/time/tick.h"

namespace ringwell {

// The reason a target's Notify receives as its second value, with the entry's id as the first. A target
// receives kTimerCancelled or kTimerFinished exactly once per entry, last; managers tick on kTimerFired.
enum TimerReason : std::uint32_t {
    kTimerFired = 0,      // the entry is due
    kTimerCancelled = 1,  // Remove took the entry away
    kTimerFinished = 2,   // a one-shot entry has fired, or the queue is destroyed with the entry present
};

class CVsTimerQueue : public CVsSimpleComponent {
  public:
    // The queue reads its time from the clock, which must outlive it.
    explicit CVsTimerQueue(const TickClock& clock = SystemTickClock()) : clock_(clock) {}

    // Schedules the target: due one period from now, then every period when repeating. Returns the entry's
    // id (1, 2, 3, ... never reused), 0 for a null target. The entry holds a reference on the target.
    std::uint32_t Add(IVsNotify* target, std::uint64_t periodMilliseconds, bool repeat);
    // Cancels the entry: its target is told kTimerCancelled and released. False for 0 or an unknown id.
    bool Remove(std::uint32_t id);

    // Starts the queue's thread and waits until it runs. Passes over the entries are at least the interval
    // apart, so that entries due close together fire in one pass. Null on failure. The caller keeps the
    // returned thread for Stop.
    ComponentPtr<CVsThread> Start(std::uint32_t intervalMilliseconds, int priority);
    // Stops a thread that Start of this queue returned; anything else is ignored.
    void Stop(const ComponentPtr<CVsThread>& thread);

    // One pass: every due entry, in the order added, fires once. A repeating entry is then due a period
    // later, or a period after now when it has fallen behind: missed periods are dropped, not caught up.
    // Targets are notified with the queue's lock held; the lock is recursive, so a target may add or remove
    // entries, itself included, from inside its Notify.
    void Process();

    // The earliest due tick, nothing when the queue is empty.
    [[nodiscard]] std::optional<std::uint64_t> NextDue();
    [[nodiscard]] std::size_t GetCount();
    [[nodiscard]] const TickClock& GetClock() const { return clock_; }

  protected:
    // Every entry still present is told kTimerFinished and released.
    ~CVsTimerQueue() override;

  private:
    struct Entry {
        std::uint64_t due = 0;
        std::uint64_t period = 0;
        std::uint32_t id = 0;
        bool repeat = false;
        ComponentPtr<IVsNotify> target;
    };
    class TimerThread;

    std::vector<Entry>::iterator FindEntry(std::uint32_t id);
    void WakeThread();

    const TickClock& clock_;
    CVsCriticalSection lock_;
    std::uint32_t nextId_ = 1;
    std::vector<Entry> entries_;
    TimerThread* thread_ = nullptr;  // the running thread, woken when the entries change
};

// The process's timer queue.
[[nodiscard]] CVsTimerQueue& VsGetTimerQueue();

}  // namespace ringwell
