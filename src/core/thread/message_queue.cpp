#include "core/thread/message_queue.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <unordered_map>

namespace ringwell {

namespace {

// Every queue by its thread id, so that work can be posted to a thread by id alone.
class QueueRegistry {
  public:
    std::shared_ptr<CVsMessageQueue> Find(VsThreadId id) {
        const std::scoped_lock lock(mutex_);
        const auto it = queues_.find(id);
        return it == queues_.end() ? nullptr : it->second.lock();
    }
    void Add(VsThreadId id, const std::shared_ptr<CVsMessageQueue>& queue) {
        const std::scoped_lock lock(mutex_);
        queues_[id] = queue;
    }
    void Remove(VsThreadId id) {
        const std::scoped_lock lock(mutex_);
        queues_.erase(id);
    }
    VsThreadId NextId() { return nextId_.fetch_add(1, std::memory_order_relaxed); }

  private:
    std::mutex mutex_;
    std::unordered_map<VsThreadId, std::weak_ptr<CVsMessageQueue>> queues_;
    std::atomic<VsThreadId> nextId_{1};
};

QueueRegistry& Registry() {
    // Never destroyed: queues of threads that outlive static destruction still unregister safely.
    static auto* registry = new QueueRegistry;
    return *registry;
}

thread_local std::shared_ptr<CVsMessageQueue> tCurrentQueue;

}  // namespace

std::shared_ptr<CVsMessageQueue> CVsMessageQueue::Create() {
    const VsThreadId id = Registry().NextId();
    std::shared_ptr<CVsMessageQueue> queue(new CVsMessageQueue(id));
    Registry().Add(id, queue);
    return queue;
}

std::shared_ptr<CVsMessageQueue> CVsMessageQueue::FindThread(VsThreadId id) {
    return id == 0 ? nullptr : Registry().Find(id);
}

const std::shared_ptr<CVsMessageQueue>& CVsMessageQueue::ForCurrentThread() {
    if (!tCurrentQueue) tCurrentQueue = Create();
    return tCurrentQueue;
}

void CVsMessageQueue::BindToCurrentThread(std::shared_ptr<CVsMessageQueue> queue) {
    tCurrentQueue = std::move(queue);
}

CVsMessageQueue::~CVsMessageQueue() { Registry().Remove(id_); }

bool CVsMessageQueue::Post(ThreadMessage&& message) {
    bool wake = false;
    {
        const std::scoped_lock lock(mutex_);
        if (closed_) return false;
        messages_.push_back(std::move(message));
        wake = waiters_ > 0;
        if (wakeHook_ && !wakePending_) {
            wakePending_ = true;
            wakeHook_();
        }
    }
    // Notified after the lock is left, so that the woken thread does not at once block on it. The queue
    // outlives this call: posters hold it by a shared pointer.
    if (wake) arrived_.notify_one();
    return true;
}

bool CVsMessageQueue::Post(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam) {
    ThreadMessage message;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return Post(std::move(message));
}

namespace {

bool IsWork(const ThreadMessage& message) { return message.id == kVsWorkMessage; }

}  // namespace

bool CVsMessageQueue::NextTaken(ThreadMessage& message) {
    if (takenNext_ == taken_.size()) return false;
    message = std::move(taken_[takenNext_++]);
    takenCount_.store(taken_.size() - takenNext_, std::memory_order_relaxed);
    return true;
}

void CVsMessageQueue::TakeOverLocked() {
    if (taken_.capacity() > kKeptCapacity) {
        taken_ = std::vector<ThreadMessage>();
    } else {
        taken_.clear();
    }
    taken_.swap(messages_);
    takenNext_ = 0;
    takenCount_.store(taken_.size(), std::memory_order_relaxed);
}

bool CVsMessageQueue::Get(ThreadMessage& message) { return Get(message, std::nullopt) == Taken::Message; }

CVsMessageQueue::Taken CVsMessageQueue::Get(ThreadMessage& message,
                                            std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!NextTaken(message)) {
        {
            std::unique_lock lock(mutex_);
            ++waiters_;
            const auto arrived = [this] { return !messages_.empty() || closed_; };
            const bool ready = deadline ? arrived_.wait_until(lock, *deadline, arrived)
                                        : (arrived_.wait(lock, arrived), true);
            --waiters_;
            if (!ready) return Taken::TimedOut;
            TakeOverLocked();
        }
        if (!NextTaken(message)) return Taken::Quit;
    }
    return message.id == kVsQuitMessage ? Taken::Quit : Taken::Message;
}

bool CVsMessageQueue::TryGet(ThreadMessage& message) {
    if (NextTaken(message)) return true;
    {
        const std::scoped_lock lock(mutex_);
        if (messages_.empty()) return false;
        TakeOverLocked();
    }
    return NextTaken(message);
}

bool CVsMessageQueue::WaitForWork(ThreadMessage& message,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) {
    const auto unread = taken_.begin() + static_cast<std::ptrdiff_t>(takenNext_);
    const auto early = std::find_if(unread, taken_.end(), IsWork);
    if (early != taken_.end()) {
        message = std::move(*early);
        taken_.erase(early);
        takenCount_.store(taken_.size() - takenNext_, std::memory_order_relaxed);
        return true;
    }
    std::unique_lock lock(mutex_);
    ++waiters_;
    for (;;) {
        const auto work = std::find_if(messages_.begin(), messages_.end(), IsWork);
        if (work != messages_.end()) {
            message = std::move(*work);
            messages_.erase(work);
            --waiters_;
            return true;
        }
        if (interrupted_) {
            interrupted_ = false;
            --waiters_;
            return false;
        }
        // Only the owning thread waits on its queue, so the one waiter that an arrival wakes is this one.
        if (!deadline) {
            arrived_.wait(lock);
        } else if (arrived_.wait_until(lock, *deadline) == std::cv_status::timeout) {
            --waiters_;
            return false;
        }
    }
}

void CVsMessageQueue::Interrupt() {
    const std::scoped_lock lock(mutex_);
    interrupted_ = true;
    arrived_.notify_all();
}

std::vector<ThreadMessage> CVsMessageQueue::Close() {
    std::vector<ThreadMessage> rest;
    for (ThreadMessage message; NextTaken(message);) rest.push_back(std::move(message));
    {
        const std::scoped_lock lock(mutex_);
        closed_ = true;
        std::move(messages_.begin(), messages_.end(), std::back_inserter(rest));
        messages_.clear();
    }
    arrived_.notify_all();
    return rest;
}

bool CVsMessageQueue::IsClosed() const {
    const std::scoped_lock lock(mutex_);
    return closed_;
}

std::size_t CVsMessageQueue::GetCapacity() const {
    const std::scoped_lock lock(mutex_);
    return messages_.capacity() + taken_.capacity();
}

std::size_t CVsMessageQueue::GetCount() const {
    const std::scoped_lock lock(mutex_);
    return messages_.size() + takenCount_.load(std::memory_order_relaxed);
}

void CVsMessageQueue::SetWakeHook(std::function<void()> hook) {
    const std::scoped_lock lock(mutex_);
    wakeHook_ = std::move(hook);
    wakePending_ = false;
    if (wakeHook_ && !messages_.empty()) {
        wakePending_ = true;
        wakeHook_();
    }
}

std::size_t CVsMessageQueue::BeginPass() {
    const std::scoped_lock lock(mutex_);
    wakePending_ = false;
    return messages_.size() + (taken_.size() - takenNext_);
}

}  // namespace ringwell
