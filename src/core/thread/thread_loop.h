// What a thread's own message loop serves besides its messages: timers that fire on the thread itself, so
// that a tick wakes that one thread rather than a timer thread and then it, and settling work that runs
// once the queued messages are handled, before the thread sleeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/thread/timer_queue.h"

namespace ringwell {

class CVsThreadLoop {
  public:
    // A message loop checks its timers at least this often while messages keep coming.
    static constexpr std::size_t kMessagesBetweenTimerChecks = 64;

    // Serves the calling thread until destroyed; its timers still present are then told they are finished.
    explicit CVsThreadLoop(const TickClock& clock = SystemTickClock());
    ~CVsThreadLoop();
    CVsThreadLoop(const CVsThreadLoop&) = delete;
    CVsThreadLoop& operator=(const CVsThreadLoop&) = delete;

    // The loop of the calling thread; null on a thread that runs none.
    [[nodiscard]] static CVsThreadLoop* ForCurrentThread();

    [[nodiscard]] const ComponentPtr<CVsTimerQueue>& Timers() const { return timers_; }
    // Work that runs each time the loop has handled what was queued: work that many messages may make
    // due is done once for all of them. Returns the id for RemoveSettle, never 0.
    std::uint32_t AddSettle(std::function<void()> work);
    void RemoveSettle(std::uint32_t id);

    // For the loop itself: the settling work, in the order added; the time to wake for the next timer;
    // the timers that are due.
    void Settle();
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> NextWake();
    void FireDueTimers() { timers_->Process(); }

  private:
    ComponentPtr<CVsTimerQueue> timers_;
    std::vector<std::pair<std::uint32_t, std::function<void()>>> settles_;
    std::uint32_t nextSettle_ = 1;
    CVsThreadLoop* outer_;
};

// The timers of the calling thread: those its own loop serves, else the process's timer queue. A manager
// adds its ticks here from its own thread.
[[nodiscard]] ComponentPtr<CVsTimerQueue> VsGetThreadTimers();

}  // namespace ringwell
