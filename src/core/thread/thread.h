// The thread object on which every thread of the phone runs: it owns one system thread and, unless a
// subclass says otherwise, that thread's message queue. Its body is a message loop or a subclass's Run.
// Threads are never killed: stopping asks the thread to end, wakes it, and joins it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/thread/component.h"
#include "core/thread/event.h"
#include "core/thread/message_queue.h"

namespace ringwell {

// Scheduling priorities, highest first; kNormalPriority leaves the system's default alone.
inline constexpr int kTimeCriticalPriority = 0;
inline constexpr int kNormalPriority = 3;
inline constexpr int kIdlePriority = 7;

class CVsThread : public CVsSimpleComponent {
  public:
    CVsThread() = default;

    // Stops a previous thread of this object, makes the queue (so that a post or a stop right after Start
    // is never lost), and starts the thread. With a wait other than 0, waits that long (kVsInfinite: no
    // limit) for the thread to report that it runs; a thread that does not is stopped and Start fails.
    bool Start(std::uint32_t waitMilliseconds = kVsInfinite, int priority = kNormalPriority);
    // Asks the thread to end and waits up to the time-out for it. True when there was no thread or it ended
    // in time; false when it still runs, in which case a later Stop waits for it again. A thread that stops
    // itself does not wait for itself.
    bool Stop(std::uint32_t timeoutMilliseconds = kVsInfinite);
    // Posts the quit message when the thread has a queue, raises the stop flag and wakes the thread.
    void RequestStop();

    // False when the thread has no queue or has ended.
    bool PostMessage(std::uint32_t id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    bool PostMessage(ThreadMessage&& message);

    [[nodiscard]] bool IsRunning() const;
    // True once the thread has begun. The start signal is consumed by the answer, as a waiter consumes it.
    [[nodiscard]] bool HasStarted() { return started_.Wait(0) == CVsEvent::kSignalled; }
    // Waits up to the time-out for the start signal, and leaves it set.
    bool WaitStarted(std::uint32_t milliseconds);
    [[nodiscard]] bool IsStopRequested() const { return stopCount_.load(std::memory_order_acquire) != 0; }
    // 0 while no thread exists.
    [[nodiscard]] VsThreadId GetThreadId() const;
    [[nodiscard]] std::shared_ptr<CVsMessageQueue> GetQueue() const;
    // The window through which the thread is reached, when it has one.
    [[nodiscard]] virtual std::shared_ptr<CVsWindow> GetWindow() const { return nullptr; }

    // Wakes a body that sleeps in WaitForStopOrWake.
    void Wake();

  protected:
    ~CVsThread() override;

    // Runs first on the new thread; false ends the thread at once, without OnExit.
    virtual bool OnInit() { return true; }
    // Runs last on the thread.
    virtual void OnExit() {}
    // The body of a thread without a message loop. The default sleeps until a stop is requested.
    virtual void Run();
    // Offered every message that is not dispatcher work; true when it was handled.
    virtual bool PreTranslateMessage(ThreadMessage& message);
    [[nodiscard]] virtual bool NeedsMessageQueue() const { return true; }
    [[nodiscard]] virtual bool UsesMessageLoop() const { return false; }

    // For bodies without a message loop: sleeps until a stop is requested (true), or until Wake or the
    // deadline (false). No deadline sleeps until one of the other two.
    bool WaitForStopOrWake(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  private:
    void ThreadMain(std::shared_ptr<CVsMessageQueue> queue, int priority);
    void MessageLoop(CVsMessageQueue& queue);

    mutable std::mutex state_;  // the system thread, its id and queue
    std::thread thread_;
    std::shared_ptr<CVsMessageQueue> queue_;
    VsThreadId id_ = 0;

    CVsEvent started_{CVsEvent::Mode::Automatic};
    CVsEvent ended_{CVsEvent::Mode::Manual};
    std::atomic<std::int32_t> stopCount_{0};

    std::mutex wakeMutex_;
    std::condition_variable wakeChanged_;
    bool woken_ = false;
};

}  // namespace ringwell
