#include "core/thread/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/diagnostics/error_context.h"
#include "core/thread/registrar_window.h"
#include "core/thread/thread_loop.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

namespace {

// Priorities 0 (time-critical) to 7 (idle) around the normal 3 become nice values of the calling thread.
// Raising a thread above normal needs a privilege the phone usually lacks; it then runs at normal.
void ApplyPriority(int priority) {
    if (priority == kNormalPriority) return;
    const int nice = std::clamp((priority - kNormalPriority) * 5, -20, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

}  // namespace

CVsThread::~CVsThread() { Stop(kVsInfinite); }

bool CVsThread::Start(std::uint32_t waitMilliseconds, int priority) {
    Stop(kVsInfinite);

    auto queue = CVsMessageQueue::Create();
    if (!NeedsMessageQueue()) queue->Close();
    started_.Reset();
    ended_.Reset();
    stopCount_.store(0, std::memory_order_release);

    AddRef();  // the new thread's own reference, given back when its body ends
    bool created = false;
    {
        const std::scoped_lock lock(state_);
        queue_ = queue;
        id_ = queue->GetThreadId();
        try {
            thread_ = std::thread(&CVsThread::ThreadMain, this, queue, priority);
            created = true;
        } catch (const std::system_error&) {
            queue_.reset();
            id_ = 0;
        }
    }
    if (!created) {
        Release();
        return false;
    }
    if (waitMilliseconds != 0) {
        if (started_.Wait(waitMilliseconds) != CVsEvent::kSignalled) {
            Stop(kVsInfinite);
            return false;
        }
        started_.Set();  // so that HasStarted stays true for the creator
    }
    return true;
}

bool CVsThread::Stop(std::uint32_t timeoutMilliseconds) {
    {
        const std::scoped_lock lock(state_);
        if (!thread_.joinable()) return true;
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The thread is stopping itself, perhaps by dropping its last reference: it cannot wait for
            // its own end, so it is let go and ends when its body returns.
            thread_.detach();
            queue_.reset();
            id_ = 0;
            return false;
        }
    }
    RequestStop();
    if (ended_.Wait(timeoutMilliseconds) != CVsEvent::kSignalled) return false;

    std::thread finished;
    {
        const std::scoped_lock lock(state_);
        finished = std::move(thread_);
        queue_.reset();
        id_ = 0;
    }
    if (finished.joinable()) finished.join();
    started_.Reset();
    stopCount_.store(0, std::memory_order_release);
    return true;
}

void CVsThread::RequestStop() {
    std::shared_ptr<CVsMessageQueue> queue;
    {
        const std::scoped_lock lock(state_);
        if (!thread_.joinable()) return;
        queue = queue_;
    }
    if (queue && NeedsMessageQueue()) queue->Post(kVsQuitMessage);
    stopCount_.fetch_add(1, std::memory_order_acq_rel);
    Wake();
}

void CVsThread::Wake() {
    {
        const std::scoped_lock lock(wakeMutex_);
        woken_ = true;
    }
    wakeChanged_.notify_all();
}

bool CVsThread::WaitForStopOrWake(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(wakeMutex_);
    const auto ready = [this] { return woken_ || IsStopRequested(); };
    if (deadline) {
        wakeChanged_.wait_until(lock, *deadline, ready);
    } else {
        wakeChanged_.wait(lock, ready);
    }
    woken_ = false;
    return IsStopRequested();
}

bool CVsThread::PostMessage(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam) {
    ThreadMessage message;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return PostMessage(std::move(message));
}

bool CVsThread::PostMessage(ThreadMessage&& message) {
    const auto queue = GetQueue();
    return queue && queue->Post(std::move(message));
}

bool CVsThread::IsRunning() const {
    const std::scoped_lock lock(state_);
    return thread_.joinable();
}

bool CVsThread::WaitStarted(std::uint32_t milliseconds) {
    if (started_.Wait(milliseconds) != CVsEvent::kSignalled) return false;
    started_.Set();
    return true;
}

VsThreadId CVsThread::GetThreadId() const {
    const std::scoped_lock lock(state_);
    return id_;
}

std::shared_ptr<CVsMessageQueue> CVsThread::GetQueue() const {
    const std::scoped_lock lock(state_);
    return queue_;
}

void CVsThread::Run() {
    while (!WaitForStopOrWake()) {
    }
}

bool CVsThread::PreTranslateMessage(ThreadMessage& /*message*/) { return false; }

void CVsThread::MessageLoop(CVsMessageQueue& queue) {
    CVsThreadLoop loop;
    ThreadMessage message;
    std::size_t sinceTimers = 0;
    for (;;) {
        if (!queue.TryGet(message)) {
            // Everything queued is handled: what it made due is settled, and the thread sleeps until a
            // message or its next timer.
            loop.Settle();
            const auto taken = queue.Get(message, loop.NextWake());
            if (taken == CVsMessageQueue::Taken::TimedOut) {
                loop.FireDueTimers();
                sinceTimers = 0;
                continue;
            }
            if (taken == CVsMessageQueue::Taken::Quit) break;
        }
        if (message.id == kVsQuitMessage) break;
        if (!CVsWorkDispatcher::ExecuteWork(message) && !PreTranslateMessage(message) && message.window)
            VsDispatcherWindowProc(*message.window, message);
        message = {};
        // A stream of messages holds no timer back.
        if (++sinceTimers == CVsThreadLoop::kMessagesBetweenTimerChecks) {
            sinceTimers = 0;
            loop.FireDueTimers();
        }
    }
}

void CVsThread::ThreadMain(std::shared_ptr<CVsMessageQueue> queue, int priority) {
    auto self = ComponentPtr<CVsThread>::Adopt(this);
    CVsMessageQueue::BindToCurrentThread(queue);
    ApplyPriority(priority);

    started_.Set();
    const bool initialised = OnInit();
    if (initialised) {
        if (UsesMessageLoop()) {
            MessageLoop(*queue);
        } else {
            Run();
        }
    }
    // What was posted before the queue closed still runs, here; what is posted after runs on its poster.
    for (ThreadMessage& message : queue->Close()) CVsWorkDispatcher::ExecuteWork(message);
    if (initialised) {
        started_.Set();
        VsClearErrors();
        OnExit();
    }
    CVsMessageQueue::BindToCurrentThread(nullptr);
    queue.reset();
    ended_.Set();
}

}  // namespace ringwell
