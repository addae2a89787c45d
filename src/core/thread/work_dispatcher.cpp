#include "core/thread/work_dispatcher.h"

#include <algorithm>

#include "core/diagnostics/error_context.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/registrar_window.h"

namespace ringwell {

namespace {

constexpr std::string_view kDeadThreadWork = ">>> TRYING TO PERFORM WORK ON A DEAD THREAD <<<";
constexpr std::string_view kDeadWindowWork = ">>> TRYING TO PERFORM WORK ON A DEAD WINDOW <<<";
constexpr std::string_view kDeadThreadShutdown = ">>> TRYING TO SHUTDOWN ON A DEAD THREAD <<<";
constexpr std::string_view kDeadWindowShutdown = ">>> TRYING TO SHUTDOWN ON A DEAD WINDOW <<<";

// Every PostWork counts here; a shutdown pass in which it stayed 0 found the threads drained.
std::atomic<std::uint32_t> gPostedWork{0};

bool IsStartPhase(std::int32_t phase) {
    return phase >= CVsWorkDispatcher::kFirstStartPhase && phase <= CVsWorkDispatcher::kLastStartPhase;
}
bool IsStopPhase(std::int32_t phase) {
    return phase >= CVsWorkDispatcher::kFirstStopPhase && phase <= CVsWorkDispatcher::kLastStopPhase;
}

}  // namespace

// --- Targets ---

VsWorkTarget VsWorkTarget::ForThread(VsThreadId threadId) {
    VsWorkTarget target;
    target.threadId_ = threadId;
    target.queue_ = CVsMessageQueue::FindThread(threadId);
    return target;
}

VsWorkTarget VsWorkTarget::ForQueue(std::shared_ptr<CVsMessageQueue> queue) {
    VsWorkTarget target;
    target.threadId_ = queue ? queue->GetThreadId() : 0;
    target.queue_ = std::move(queue);
    return target;
}

VsWorkTarget VsWorkTarget::ForWindow(std::shared_ptr<CVsWindow> window) {
    VsWorkTarget target;
    target.threadId_ = window ? window->GetThreadId() : 0;
    target.window_ = std::move(window);
    return target;
}

VsWorkTarget VsWorkTarget::For(std::shared_ptr<CVsWindow> window, VsThreadId threadId) {
    return window ? ForWindow(std::move(window)) : ForThread(threadId);
}

bool VsWorkTarget::Post(ThreadMessage&& message) const {
    if (window_) return window_->Post(std::move(message));
    return queue_ && queue_->Post(std::move(message));
}

// --- Phase handlers ---

std::int32_t CVsPhaseHandlers::OnStart(std::uint32_t /*phase*/) {
    VsGetWorkDispatcher().Acknowledge();
    return 0;
}
std::int32_t CVsPhaseHandlers::OnStop(std::uint32_t /*phase*/) {
    VsGetWorkDispatcher().Acknowledge();
    return 0;
}
std::int32_t CVsPhaseHandlers::OnPhase(std::uint32_t /*phase*/) {
    VsGetWorkDispatcher().Acknowledge();
    return 0;
}

// --- Posting and running ---

CVsWorkDispatcher& VsGetWorkDispatcher() {
    static CVsWorkDispatcher dispatcher;
    return dispatcher;
}

CVsWorkDispatcher::~CVsWorkDispatcher() { Terminate(); }

void CVsWorkDispatcher::PostWork(const VsWorkTarget& target, VsWork work) {
    gPostedWork.fetch_add(1, std::memory_order_relaxed);
    ThreadMessage message;
    message.id = kVsWorkMessage;
    message.work = std::move(work);
    if (target.Post(std::move(message))) return;
    if (!message.work) return;  // NOLINT(bugprone-use-after-move): a refused post leaves the message here
    VsTrace(target.GetWindow() ? kDeadWindowWork : kDeadThreadWork);
    ExecuteWork(message);
}

void CVsWorkDispatcher::PostWork(const std::shared_ptr<CVsWindow>& window, VsThreadId threadId, VsWork work) {
    PostWork(VsWorkTarget::For(window, threadId), std::move(work));
}

void CVsWorkDispatcher::PostWork(const std::shared_ptr<CVsWindow>& window, VsThreadId threadId,
                                 IVsWorkItem* item, std::uintptr_t argument) {
    PostWork(window, threadId, VsWork::FromItem(item, argument));
}

bool CVsWorkDispatcher::ExecuteWork(ThreadMessage& message) {
    if (message.id != kVsWorkMessage || !message.work) return false;
    VsWork work = std::move(message.work);
    work();
    VsClearErrors();
    return true;
}

bool CVsWorkDispatcher::RunPendingMessages(CVsMessageQueue& queue,
                                           const std::function<void(ThreadMessage&)>& other) {
    for (std::size_t count = queue.BeginPass(); count > 0; --count) {
        ThreadMessage message;
        if (!queue.TryGet(message)) break;
        if (message.id == kVsQuitMessage) return false;
        if (ExecuteWork(message)) continue;
        if (message.window) {
            VsDispatcherWindowProc(*message.window, message);
        } else if (other) {
            other(message);
        }
    }
    return true;
}

// --- Threads ---

VsThreadId CVsWorkDispatcher::Start(int priority, bool wait) {
    return AddThread(MakeComponent<CVsDispatcherThread>(), priority, wait);
}

VsThreadId CVsWorkDispatcher::AddThread(const ComponentPtr<CVsThread>& thread, int priority, bool wait) {
    if (!thread) return 0;
    if (!thread->Start(wait ? kVsInfinite : 0, priority)) return 0;
    const VsThreadId id = thread->GetThreadId();
    const CVsSingleLock lock(lock_);
    threads_.push_back(thread);
    return id;
}

std::vector<ComponentPtr<CVsThread>> CVsWorkDispatcher::ThreadsWithId(VsThreadId threadId, bool firstOnly) {
    const CVsSingleLock lock(lock_);
    std::vector<ComponentPtr<CVsThread>> found;
    for (const auto& thread : threads_) {
        if (threadId != 0 && thread->GetThreadId() != threadId) continue;
        found.push_back(thread);
        if (firstOnly) break;
    }
    return found;
}

void CVsWorkDispatcher::WaitAllStarted() {
    // The threads are waited for outside the lock: one that calls into the dispatcher while starting
    // must not find it held by its waiting creator.
    for (const auto& thread : ThreadsWithId(0, false)) thread->WaitStarted(kVsInfinite);
}

void CVsWorkDispatcher::WaitStarted(VsThreadId threadId) {
    if (threadId == 0) return;
    for (const auto& thread : ThreadsWithId(threadId, true)) thread->WaitStarted(kVsInfinite);
}

std::shared_ptr<CVsWindow> CVsWorkDispatcher::GetThreadWindow(VsThreadId threadId) {
    if (threadId == 0) return nullptr;
    const auto found = ThreadsWithId(threadId, true);
    return found.empty() ? nullptr : found.front()->GetWindow();
}

void CVsWorkDispatcher::StopThread(VsThreadId threadId, std::uint32_t timeoutMilliseconds) {
    if (threadId == 0) return;
    std::vector<ComponentPtr<CVsThread>> stopping;
    {
        const CVsSingleLock lock(lock_);
        const auto rest = std::stable_partition(threads_.begin(), threads_.end(),
                                                [&](const auto& t) { return t->GetThreadId() != threadId; });
        std::move(rest, threads_.end(), std::back_inserter(stopping));
        threads_.erase(rest, threads_.end());
    }
    for (const auto& thread : stopping) thread->Stop(timeoutMilliseconds);
}

std::size_t CVsWorkDispatcher::GetThreadCount() {
    const CVsSingleLock lock(lock_);
    return threads_.size();
}

// --- Windows ---

std::shared_ptr<CVsWindow> CVsWorkDispatcher::CreateWindowThread(VsThreadId* threadId, int priority) {
    if (threadId) *threadId = 0;
    auto created = std::make_shared<CVsEvent>();
    auto registrar = MakeComponent<CVsProxyRegistrar>(created);
    const VsThreadId id = AddThread(registrar, priority, true);
    // A thread that did not start will never make its window; waiting for it would never end.
    if (id == 0) return nullptr;
    created->Wait(kVsInfinite);
    if (threadId) *threadId = id;
    return registrar->GetWindow();
}

std::shared_ptr<CVsWindow> CVsWorkDispatcher::CreateCurrentThreadWindow() {
    return CVsWindow::Create(CVsMessageQueue::ForCurrentThread());
}

// --- Registrations ---

std::vector<CVsWorkDispatcher::Registration>::iterator CVsWorkDispatcher::FindRegistration(
    std::string_view name) {
    return std::find_if(registrations_.begin(), registrations_.end(),
                        [&](const Registration& r) { return r.name.EqualsNoCase(name); });
}

bool CVsWorkDispatcher::IsListed(const IVsThreadManager* manager) const {
    return std::any_of(managers_.begin(), managers_.end(),
                       [&](const Manager& m) { return m.manager == manager; });
}

void CVsWorkDispatcher::AddNamedTarget(std::string_view name, const VsWorkTarget& where, void* target,
                                       IVsUnknown* outer, IVsProxyComponent* proxy, void* proxyInterface,
                                       IVsThreadManager* manager) {
    if (!target || !outer || !proxy || !proxyInterface || !where.IsSet()) return;
    proxy->Bind(target, outer, where);
    if (name.empty()) return;
    proxy->AddRef();  // the registration's; given back through the outer or the proxy when it is removed
    Registration registration{CVsString(name), where, target, outer, proxy, proxyInterface, nullptr};
    const CVsSingleLock lock(lock_);
    if (RegisterComponent(manager, where)) registration.manager = manager;
    registrations_.push_back(std::move(registration));
}

void CVsWorkDispatcher::RemoveNamedTarget(std::string_view name) {
    if (name.empty()) return;
    std::vector<IVsUnknown*> releases;
    {
        const CVsSingleLock lock(lock_);
        const auto it = FindRegistration(name);
        if (it == registrations_.end()) return;
        if (it->manager && IsListed(it->manager)) {
            // The list's reference, given back directly on the manager.
            std::erase_if(managers_, [&](const Manager& m) { return m.manager == it->manager; });
            releases.push_back(it->manager);
        }
        if (it->outer) releases.push_back(it->outer);
        registrations_.erase(it);
    }
    for (IVsUnknown* object : releases) object->Release();
}

void* CVsWorkDispatcher::FindNamedTarget(std::string_view name) {
    const CVsSingleLock lock(lock_);
    const auto it = FindRegistration(name);
    return it == registrations_.end() ? nullptr : it->proxyInterface;
}

void* CVsWorkDispatcher::FindNamedTargetAddRef(std::string_view name) {
    const CVsSingleLock lock(lock_);
    const auto it = FindRegistration(name);
    if (it == registrations_.end()) return nullptr;
    it->outer->AddRef();
    return it->proxyInterface;
}

void* CVsWorkDispatcher::FindNamedImplementation(std::string_view name) {
    const CVsSingleLock lock(lock_);
    const auto it = FindRegistration(name);
    return it == registrations_.end() ? nullptr : it->target;
}

void CVsWorkDispatcher::RemoveAllNamedTargets() {
    std::vector<IVsUnknown*> releases;
    {
        const CVsSingleLock lock(lock_);
        for (const Registration& registration : registrations_) {
            if (registration.manager && IsListed(registration.manager)) {
                std::erase_if(managers_, [&](const Manager& m) { return m.manager == registration.manager; });
                releases.push_back(registration.manager);
            }
            // Through the proxy, which hands the release to the manager's own thread.
            releases.push_back(registration.proxy);
        }
        registrations_.clear();
    }
    for (IVsUnknown* object : releases) object->Release();
}

// --- Managers and phases ---

bool CVsWorkDispatcher::RegisterComponent(IVsThreadManager* manager, const VsWorkTarget& where) {
    if (!manager || !where.IsSet()) return false;
    const CVsSingleLock lock(lock_);
    if (IsListed(manager)) return false;
    IVsThreadComponent* phaseProxy = manager->BindPhaseProxy(where);
    if (!phaseProxy) return false;
    phaseProxy->AddRef();
    managers_.push_back({manager, phaseProxy});
    return true;
}

void CVsWorkDispatcher::ReleaseComponents() {
    std::vector<IVsThreadComponent*> releases;
    {
        const CVsSingleLock lock(lock_);
        for (const Manager& m : managers_) releases.push_back(m.phaseProxy);
        managers_.clear();
        for (Registration& registration : registrations_) registration.manager = nullptr;
    }
    for (IVsThreadComponent* proxy : releases) proxy->Release();
}

void CVsWorkDispatcher::Notify(std::int32_t phase, bool wait) {
    {
        const CVsSingleLock lock(lock_);
        acknowledgements_.store(0, std::memory_order_release);
        const auto number = static_cast<std::uint32_t>(phase);
        for (const Manager& m : managers_) {
            VsInterlockedIncrement(acknowledgements_);
            if (IsStartPhase(phase)) {
                m.phaseProxy->OnStart(number);
            } else if (IsStopPhase(phase)) {
                m.phaseProxy->OnStop(number);
            } else {
                m.phaseProxy->OnPhase(number);
            }
        }
    }
    if (!wait) return;
    PumpUntil([this] { return acknowledgements_.load(std::memory_order_acquire) <= 0; }, std::nullopt);
}

void CVsWorkDispatcher::Acknowledge() {
    if (VsInterlockedDecrement(acknowledgements_) <= 0) WakeWaiters();
}

bool CVsWorkDispatcher::PumpUntil(const std::function<bool()>& done,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Nothing to wait for needs no queue; this is also how the dispatcher's own destruction at process
    // exit, when the main thread's queue is gone already, gets through an empty shutdown.
    if (done()) return true;
    const std::shared_ptr<CVsMessageQueue> queue = CVsMessageQueue::ForCurrentThread();
    {
        const std::scoped_lock lock(waitersMutex_);
        waiters_.push_back(queue);
    }
    bool met = false;
    for (;;) {
        if (done()) {
            met = true;
            break;
        }
        if (deadline && std::chrono::steady_clock::now() >= *deadline) break;
        ThreadMessage message;
        if (queue->WaitForWork(message, deadline)) ExecuteWork(message);
    }
    {
        const std::scoped_lock lock(waitersMutex_);
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), queue));
    }
    return met;
}

void CVsWorkDispatcher::WakeWaiters() {
    const std::scoped_lock lock(waitersMutex_);
    for (const auto& queue : waiters_) queue->Interrupt();
}

// --- Shutdown ---

void CVsWorkDispatcher::Shutdown(std::uint32_t timeoutMilliseconds) {
    gPostedWork.exchange(0, std::memory_order_acq_rel);
    for (int passesLeft = kMaxShutdownPasses; passesLeft > 0;) {
        --passesLeft;
        const auto threads = ThreadsWithId(0, false);
        // Each pass counts its own markers, so that a late marker of an earlier pass cannot end this one.
        auto outstanding =
            std::make_shared<std::atomic<std::int32_t>>(static_cast<std::int32_t>(threads.size()));
        for (const auto& thread : threads) {
            ThreadMessage marker;
            marker.id = kVsWorkMessage;
            marker.work = [this, outstanding] {
                if (outstanding->fetch_sub(1, std::memory_order_acq_rel) == 1) WakeWaiters();
            };
            const auto window = thread->GetWindow();
            const bool posted =
                window ? window->Post(std::move(marker)) : thread->PostMessage(std::move(marker));
            if (!posted) {
                VsTrace(window ? kDeadWindowShutdown : kDeadThreadShutdown);
                ExecuteWork(marker);
            }
        }
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (timeoutMilliseconds != kVsInfinite)
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        if (!PumpUntil([&] { return outstanding->load(std::memory_order_acquire) <= 0; }, deadline))
            passesLeft = 0;
        if (gPostedWork.exchange(0, std::memory_order_acq_rel) == 0) break;
    }
}

void CVsWorkDispatcher::Stop(std::uint32_t timeoutMilliseconds) {
    Shutdown(timeoutMilliseconds);
    std::vector<ComponentPtr<CVsThread>> stopping;
    {
        const CVsSingleLock lock(lock_);
        stopping.swap(threads_);
    }
    for (const auto& thread : stopping) thread->Stop(timeoutMilliseconds);
}

void CVsWorkDispatcher::Terminate() {
    RemoveAllNamedTargets();
    ReleaseComponents();
    Stop(kVsInfinite);
}

}  // namespace ringwell
