#include "core/thread/timer_queue.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace ringwell {

// Sleeps until the queue's earliest entry is due, or until woken because the entries changed.
class CVsTimerQueue::TimerThread final : public CVsThread {
  public:
    TimerThread(std::uint32_t intervalMilliseconds, CVsTimerQueue* queue)
        : interval_(intervalMilliseconds), queue_(queue) {}

    [[nodiscard]] CVsTimerQueue* GetTimerQueue() {
        const std::scoped_lock lock(mutex_);
        return queue_;
    }
    void DetachQueue() {
        const std::scoped_lock lock(mutex_);
        queue_ = nullptr;
    }

  protected:
    [[nodiscard]] bool NeedsMessageQueue() const override { return false; }

    void Run() override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Clock::time_point earliestPass = start;
        while (!IsStopRequested()) {
            CVsTimerQueue* queue = GetTimerQueue();
            if (!queue) return;
            const std::optional<std::uint64_t> next = queue->NextDue();
            std::optional<Clock::time_point> deadline;
            if (next) {
                const std::uint64_t now = queue->GetClock().Now();
                const std::uint64_t wait = *next > now ? *next - now : 0;
                deadline = std::max(Clock::now() + std::chrono::milliseconds(wait), earliestPass);
            }
            if (!deadline || Clock::now() < *deadline) {
                WaitForStopOrWake(deadline);
                continue;
            }
            earliestPass = Clock::now() + interval_;
            queue->Process();
        }
    }

  private:
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    CVsTimerQueue* queue_;
};

CVsTimerQueue& VsGetTimerQueue() {
    static const ComponentPtr<CVsTimerQueue> queue = MakeComponent<CVsTimerQueue>();
    return *queue;
}

CVsTimerQueue::~CVsTimerQueue() {
    TimerThread* running = nullptr;
    {
        const CVsSingleLock lock(lock_);
        running = thread_;
    }
    if (running) Stop(ComponentPtr<CVsThread>(running));
    const CVsSingleLock lock(lock_);
    std::vector<Entry> remaining;
    remaining.swap(entries_);
    for (Entry& entry : remaining) {
        entry.target->Notify(entry.id, kTimerFinished);
        entry.target.reset();
    }
}

std::vector<CVsTimerQueue::Entry>::iterator CVsTimerQueue::FindEntry(std::uint32_t id) {
    return std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

void CVsTimerQueue::WakeThread() {
    if (thread_) thread_->Wake();
}

std::uint32_t CVsTimerQueue::Add(IVsNotify* target, std::uint64_t periodMilliseconds, bool repeat) {
    if (!target) return 0;
    Entry entry;
    entry.target = ComponentPtr<IVsNotify>(target);
    entry.period = periodMilliseconds;
    entry.repeat = repeat;
    entry.due = clock_.Now() + periodMilliseconds;
    const CVsSingleLock lock(lock_);
    entry.id = nextId_++;
    const std::uint32_t id = entry.id;
    entries_.push_back(std::move(entry));
    WakeThread();
    return id;
}

bool CVsTimerQueue::Remove(std::uint32_t id) {
    if (id == 0) return false;
    const CVsSingleLock lock(lock_);
    const auto it = FindEntry(id);
    if (it == entries_.end()) return false;
    // Unlinked before the target hears of it, so that a Remove from inside its Notify finds nothing.
    ComponentPtr<IVsNotify> target = std::move(it->target);
    entries_.erase(it);
    target->Notify(id, kTimerCancelled);
    WakeThread();
    return true;
}

void CVsTimerQueue::Process() {
    const CVsSingleLock lock(lock_);
    const std::uint64_t now = clock_.Now();
    // The walk goes by id, not by position: a target may add or remove entries while it is notified.
    std::vector<std::uint32_t> due;
    for (const Entry& entry : entries_)
        if (entry.due <= now) due.push_back(entry.id);

    for (const std::uint32_t id : due) {
        auto it = FindEntry(id);
        if (it == entries_.end() || it->due > now) continue;
        // Held across the call, so that a target that removes its own entry outlives its Notify.
        const ComponentPtr<IVsNotify> target = it->target;
        target->Notify(id, kTimerFired);

        it = FindEntry(id);
        if (it == entries_.end()) continue;  // removed from inside the callback
        if (it->repeat) {
            it->due += it->period;
            if (it->due <= now) it->due = now + it->period;
            continue;
        }
        ComponentPtr<IVsNotify> finished = std::move(it->target);
        entries_.erase(it);
        finished->Notify(id, kTimerFinished);
    }
}

std::optional<std::uint64_t> CVsTimerQueue::NextDue() {
    const CVsSingleLock lock(lock_);
    if (entries_.empty()) return std::nullopt;
    return std::min_element(entries_.begin(), entries_.end(),
                            [](const Entry& a, const Entry& b) { return a.due < b.due; })
        ->due;
}

std::size_t CVsTimerQueue::GetCount() {
    const CVsSingleLock lock(lock_);
    return entries_.size();
}

ComponentPtr<CVsThread> CVsTimerQueue::Start(std::uint32_t intervalMilliseconds, int priority) {
    auto thread = MakeComponent<TimerThread>(intervalMilliseconds, this);
    {
        const CVsSingleLock lock(lock_);
        if (thread_) return nullptr;  // one thread serves a queue
        thread_ = thread.get();
    }
    if (!thread->Start(kVsInfinite, priority)) {
        const CVsSingleLock lock(lock_);
        thread_ = nullptr;
        return nullptr;
    }
    return thread;
}

void CVsTimerQueue::Stop(const ComponentPtr<CVsThread>& thread) {
    if (!thread) return;
    TimerThread* timerThread = nullptr;
    {
        const CVsSingleLock lock(lock_);
        if (thread.get() != thread_) return;
        timerThread = thread_;
    }
    timerThread->Stop(kVsInfinite);
    timerThread->DetachQueue();
    const CVsSingleLock lock(lock_);
    thread_ = nullptr;
}

}  // namespace ringwell
