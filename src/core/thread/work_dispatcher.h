// The work dispatcher: the one process-wide object through which code on one thread gets work run on
// another. It posts work to a thread's queue or a window, owns the managers' worker threads, keeps the
// proxies that managers publish by name, sends the start-up and shutdown phases, and drains every thread
// before they stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "core/thread/component.h"
#include "core/thread/critical_section.h"
#include "core/thread/event.h"
#include "core/thread/message_queue.h"
#include "core/thread/thread.h"
#include "core/thread/work.h"

namespace ringwell {

class CVsWindow;

// Where posted work goes: a window when there is one, else a thread's queue. Made once, when a proxy is
// bound, so that posting needs no look-up.
class VsWorkTarget {
  public:
    VsWorkTarget() = default;
    // A thread by id; a thread that does not exist gives a target on which every post fails.
    [[nodiscard]] static VsWorkTarget ForThread(VsThreadId threadId);
    [[nodiscard]] static VsWorkTarget ForQueue(std::shared_ptr<CVsMessageQueue> queue);
    [[nodiscard]] static VsWorkTarget ForWindow(std::shared_ptr<CVsWindow> window);
    // The window when given, else the thread.
    [[nodiscard]] static VsWorkTarget For(std::shared_ptr<CVsWindow> window, VsThreadId threadId);

    [[nodiscard]] bool IsSet() const { return window_ || threadId_ != 0; }
    [[nodiscard]] VsThreadId GetThreadId() const { return threadId_; }
    [[nodiscard]] const std::shared_ptr<CVsWindow>& GetWindow() const { return window_; }

    // Posts one message; false, with the message untouched, when the thread or window is gone.
    bool Post(ThreadMessage&& message) const;

  private:
    std::shared_ptr<CVsWindow> window_;
    std::shared_ptr<CVsMessageQueue> queue_;
    VsThreadId threadId_ = 0;
};

// What the dispatcher needs of a proxy that a manager publishes: to be bound to the manager's own
// implementation and to the thread or window on which its calls are to run.
class IVsProxyComponent : public virtual IVsUnknown {
  public:
    virtual void Bind(void* target, IVsUnknown* outer, const VsWorkTarget& where) = 0;
};

// What the dispatcher needs of a manager that takes part in the phases: its first thread-component proxy,
// bound to where the manager runs, through which its phases are posted to its own thread.
class IVsThreadManager : public virtual IVsUnknown {
  public:
    virtual IVsThreadComponent* BindPhaseProxy(const VsWorkTarget& where) = 0;
};

// The base handlers of the phases: each acknowledges its phase to the dispatcher. A manager's own handler
// does its work and then calls the base, so that every phase is acknowledged exactly once.
class CVsPhaseHandlers : public virtual IVsThreadComponent {
  public:
    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    std::int32_t OnPhase(std::uint32_t phase) override;
};

// A worker thread of the dispatcher: its body is the message loop, which runs posted work first.
class CVsDispatcherThread : public CVsThread {
  protected:
    [[nodiscard]] bool NeedsMessageQueue() const override { return true; }
    [[nodiscard]] bool UsesMessageLoop() const override { return true; }
};

class CVsWorkDispatcher {
  public:
    // Phases 0 to 3 reach OnStart, 4 to 7 OnStop, any other OnPhase.
    static constexpr std::int32_t kFirstStartPhase = 0;
    static constexpr std::int32_t kLastStartPhase = 3;
    static constexpr std::int32_t kFirstStopPhase = 4;
    static constexpr std::int32_t kLastStopPhase = 7;
    // At most this many shutdown passes are run while new work keeps arriving.
    static constexpr int kMaxShutdownPasses = 100;

    CVsWorkDispatcher() = default;
    CVsWorkDispatcher(const CVsWorkDispatcher&) = delete;
    CVsWorkDispatcher& operator=(const CVsWorkDispatcher&) = delete;
    virtual ~CVsWorkDispatcher();

    // --- Posting and running; any thread, no lock taken. ---

    // Work that cannot be delivered, because its thread or window is gone, runs at once on the calling
    // thread after one trace line, so that it is done and what it carries is freed.
    static void PostWork(const VsWorkTarget& target, VsWork work);
    static void PostWork(const std::shared_ptr<CVsWindow>& window, VsThreadId threadId, VsWork work);
    static void PostWork(const std::shared_ptr<CVsWindow>& window, VsThreadId threadId, IVsWorkItem* item,
                         std::uintptr_t argument);
    // Runs the message's work and clears the thread's error chain; false for any other message, and for a
    // work message without work.
    static bool ExecuteWork(ThreadMessage& message);
    // For a queue that an outside event loop runs: handles every message queued now, work first, window
    // messages through the window procedure, the rest through `other`. False once the quit message was
    // taken, which tells the outside loop to end.
    static bool RunPendingMessages(CVsMessageQueue& queue,
                                   const std::function<void(ThreadMessage&)>& other = nullptr);

    // --- Threads. ---

    // Starts a dispatcher thread, whose body is the message loop, and lists it; its id, 0 on failure.
    VsThreadId Start(int priority, bool wait);
    VsThreadId Start(bool wait) { return Start(kNormalPriority, wait); }
    // Starts the thread (waiting for it when asked) and lists it; its id, 0 on failure.
    VsThreadId AddThread(const ComponentPtr<CVsThread>& thread, int priority, bool wait);
    // Waits until every listed thread, or the first with the id, has begun.
    void WaitAllStarted();
    void WaitStarted(VsThreadId threadId);
    [[nodiscard]] std::shared_ptr<CVsWindow> GetThreadWindow(VsThreadId threadId);
    // Stops each listed thread with that id and drops it from the list; id 0 does nothing.
    void StopThread(VsThreadId threadId, std::uint32_t timeoutMilliseconds);
    [[nodiscard]] std::size_t GetThreadCount();

    // --- Windows. ---

    // Starts a registrar thread, lists it, and returns its window once made; null on failure.
    std::shared_ptr<CVsWindow> CreateWindowThread(VsThreadId* threadId, int priority);
    // A window of the calling thread, whose queue an outside event loop runs (the UI thread's).
    static std::shared_ptr<CVsWindow> CreateCurrentThreadWindow();

    // --- Registrations. Names are compared without regard to case; the first match wins. ---

    // Binds the proxy to the target and to where the target runs. With a name, the proxy is also kept (one
    // reference) under the name, and the manager, when given and not yet listed, joins the phases.
    // Nothing happens without target, outer, proxy and interface, or without a window or thread.
    void AddNamedTarget(std::string_view name, const VsWorkTarget& where, void* target, IVsUnknown* outer,
                        IVsProxyComponent* proxy, void* proxyInterface, IVsThreadManager* manager);
    void RemoveNamedTarget(std::string_view name);
    // The published interface, or null; no reference is added.
    [[nodiscard]] void* FindNamedTarget(std::string_view name);
    // The same after a reference is added through the manager.
    [[nodiscard]] void* FindNamedTargetAddRef(std::string_view name);
    // The manager's own implementation published under the name, or null; no reference is added.
    [[nodiscard]] void* FindNamedImplementation(std::string_view name);
    void RemoveAllNamedTargets();

    template <class I>
    [[nodiscard]] I* FindNamedTargetAs(std::string_view name) {
        return static_cast<I*>(FindNamedTarget(name));
    }

    // --- Managers and phases. ---

    // Lists the manager for the phases, with one reference through its phase proxy; false when it is
    // null, already listed, or has nowhere to run.
    bool RegisterComponent(IVsThreadManager* manager, const VsWorkTarget& where);
    // Drops every listed manager's reference through its phase proxy, on the manager's own thread.
    void ReleaseComponents();
    // Sends the phase to every listed manager and, when asked, waits until each has acknowledged it,
    // meanwhile running the work posted to the calling thread.
    void Notify(std::int32_t phase, bool wait);
    void Acknowledge();

    // --- Shutdown. ---

    // Drains every listed thread: passes of an end marker posted to each, until a pass in which no new work
    // was posted, the time-out (kVsInfinite: none) or the last of kMaxShutdownPasses. The lock is not held
    // while waiting, so that the work being drained can reach the dispatcher.
    void Shutdown(std::uint32_t timeoutMilliseconds);
    // Shutdown, then stop and drop every listed thread.
    void Stop(std::uint32_t timeoutMilliseconds);
    // Removes every registration and manager, then stops.
    void Terminate();

  private:
    struct Registration {
        CVsString name;
        VsWorkTarget where;
        void* target = nullptr;
        IVsUnknown* outer = nullptr;  // holds the registration's reference
        IVsProxyComponent* proxy = nullptr;
        void* proxyInterface = nullptr;
        IVsThreadManager* manager = nullptr;
    };
    struct Manager {
        IVsThreadManager* manager = nullptr;
        IVsThreadComponent* phaseProxy = nullptr;  // holds the list's reference
    };

    std::vector<ComponentPtr<CVsThread>> ThreadsWithId(VsThreadId threadId, bool firstOnly);
    std::vector<Registration>::iterator FindRegistration(std::string_view name);
    bool IsListed(const IVsThreadManager* manager) const;
    // Runs the work posted to the calling thread until `done` is true or the deadline passes; false on the
    // deadline.
    bool PumpUntil(const std::function<bool()>& done,
                   std::optional<std::chrono::steady_clock::time_point> deadline);
    void WakeWaiters();

    CVsCriticalSection lock_;
    std::vector<ComponentPtr<CVsThread>> threads_;
    std::vector<Registration> registrations_;
    std::vector<Manager> managers_;
    std::atomic<std::int32_t> acknowledgements_{0};

    std::mutex waitersMutex_;
    std::vector<std::shared_ptr<CVsMessageQueue>> waiters_;
};

// The process's dispatcher.
[[nodiscard]] CVsWorkDispatcher& VsGetWorkDispatcher();

}  // namespace ringwell
