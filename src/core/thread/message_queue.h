// The message queue of a thread: what other threads post to it, in order, and what its loop takes. A thread
// with nothing to do sleeps in Get until a message arrives. A queue whose messages are run by an outside
// event loop (the UI toolkit's) calls a wake hook when a message arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/thread/work.h"

namespace ringwell {

class CVsWindow;

// Thread ids are the queues' own: never 0, never reused in a process.
using VsThreadId = std::uint32_t;

// Message codes.
inline constexpr std::uint32_t kVsDestroyMessage = 0x0002;  // to a window: destroy yourself
inline constexpr std::uint32_t kVsQuitMessage = 0x0012;     // ends the loop that takes it
inline constexpr std::uint32_t kVsWorkMessage = 0xC000;     // the work dispatcher's; carries work
// Codes from here on are free for a thread's own messages.
inline constexpr std::uint32_t kVsUserMessage = 0x0400;

struct ThreadMessage {
    std::uint32_t id = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    VsWork work;                        // kVsWorkMessage only
    std::shared_ptr<CVsWindow> window;  // the window it was posted to, if any
};

class CVsMessageQueue {
  public:
    // A new queue with an id of its own, which FindThread can look up.
    [[nodiscard]] static std::shared_ptr<CVsMessageQueue> Create();
    // The queue of a thread id, while the queue exists.
    [[nodiscard]] static std::shared_ptr<CVsMessageQueue> FindThread(VsThreadId id);
    // The calling thread's queue, made on first use for a thread that was not started with one.
    [[nodiscard]] static const std::shared_ptr<CVsMessageQueue>& ForCurrentThread();
    // Makes a queue the calling thread's own; thread start-up uses it.
    static void BindToCurrentThread(std::shared_ptr<CVsMessageQueue> queue);

    CVsMessageQueue(const CVsMessageQueue&) = delete;
    CVsMessageQueue& operator=(const CVsMessageQueue&) = delete;
    ~CVsMessageQueue();

    [[nodiscard]] VsThreadId GetThreadId() const { return id_; }

    // Appends the message. On success the message has been moved from; false, with the message left as it
    // was, when the queue is closed because its thread has ended.
    bool Post(ThreadMessage&& message);
    bool Post(std::uint32_t id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // The reading side, below, belongs to the queue's own thread.

    // Waits for the next message. False when that message is kVsQuitMessage, or when the queue is closed and
    // empty; true otherwise, with the message taken.
    bool Get(ThreadMessage& message);
    // As Get, but waits no later than the deadline.
    enum class Taken { Message, Quit, TimedOut };
    Taken Get(ThreadMessage& message, std::optional<std::chrono::steady_clock::time_point> deadline);
    // The next message if there is one, without waiting.
    bool TryGet(ThreadMessage& message);

    // Takes the first work message, leaving other messages in their place; waits until there is one, until
    // Interrupt, or until the deadline. False when interrupted or past the deadline.
    bool WaitForWork(ThreadMessage& message,
                     std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Makes the current or the next WaitForWork return false.
    void Interrupt();

    // Refuses further posts and hands back what was still queued. Called by the queue's own thread as it
    // ends, or before that thread exists.
    std::vector<ThreadMessage> Close();
    [[nodiscard]] bool IsClosed() const;
    [[nodiscard]] std::size_t GetCount() const;
    // How many messages the queue's buffers have room for: a burst's room is given back once it is read.
    [[nodiscard]] std::size_t GetCapacity() const;

    // For a queue that an outside event loop runs. The hook is called, with the queue's lock held, when a
    // message arrives and no pass is pending; the loop then schedules a pass, which begins with BeginPass.
    // The hook must not call into the queue.
    void SetWakeHook(std::function<void()> hook);
    // Starts a pass of the outside loop: a message arriving from now on calls the hook again. Returns the
    // number of messages the pass is to handle, those queued now, so that work that posts more work cannot
    // keep the loop from its own events.
    std::size_t BeginPass();

  private:
    explicit CVsMessageQueue(VsThreadId id) : id_(id) {}

    // Takes the next of the messages already taken over; false when there are none left.
    bool NextTaken(ThreadMessage& message);
    // Trades the exhausted buffer for the posted messages. The lock must be held.
    void TakeOverLocked();

    const VsThreadId id_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ThreadMessage> messages_;
    // Messages the reader has taken over in one go, read from takenNext_ on; only the reader touches them,
    // so that a busy thread takes the lock once for many messages rather than once for each. The two
    // buffers trade places and keep their capacity, so a steady stream of posts allocates nothing; a
    // buffer that a burst grew beyond kKeptCapacity is given back once it has been read.
    static constexpr std::size_t kKeptCapacity = 1024;
    std::vector<ThreadMessage> taken_;
    std::size_t takenNext_ = 0;
    std::atomic<std::size_t> takenCount_{0};
    std::function<void()> wakeHook_;
    int waiters_ = 0;
    bool wakePending_ = false;
    bool closed_ = false;
    bool interrupted_ = false;
};

}  // namespace ringwell
