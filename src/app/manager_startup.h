// The start and the end of the phone's managers: each is made, bound to the thread it runs on and sent
// the start phases; at the end the phases run backwards, every thread drains, and only then are the
// managers let go and the threads joined. A start that fails half-way undoes what it had done.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "components/manager_threads.h"
#include "components/thread_component.h"
#include "components/ui_manager_interface.h"
#include "core/thread/component.h"
#include "core/thread/message_queue.h"
#include "core/thread/thread.h"
#include "net/connection_server.h"

namespace ringwell {

// One line of the start-up list: where the manager runs and how it is made. A maker that gives nothing
// fails the start.
struct ManagerStartup {
    ManagerThread thread;
    std::function<ComponentPtr<CVsThreadComponent>()> make;
};

class ManagerSet {
  public:
    // The dispatcher's worker threads as the start-up reports them; the UI thread is the caller's.
    static constexpr int kSipThreadPriority = 3;
    static constexpr int kRtpThreadPriority = 1;
    static constexpr int kAudioThreadPriority = 1;
    static constexpr int kHttpThreadPriority = kNormalPriority;
    static constexpr std::uint32_t kTimerInterval = 40;
    static constexpr int kTimerPriority = 2;
    static constexpr int kConnectionServerPriority = 3;
    // The drain at the end gives the managers this long to finish what was queued to them.
    static constexpr std::uint32_t kDrainTimeoutMs = 5000;

    ManagerSet() = default;
    ManagerSet(const ManagerSet&) = delete;
    ManagerSet& operator=(const ManagerSet&) = delete;
    ~ManagerSet() { Stop(); }

    // On the UI thread. False at the first failure, with everything that was started stopped again.
    bool Start(std::span<const ManagerStartup> list, CVsConnectionServer* connectionServer);
    // On the UI thread; does what is needed for whatever Start got to, and nothing the second time.
    void Stop();

    [[nodiscard]] bool IsRunning() const { return running_; }
    [[nodiscard]] VsThreadId GetThreadId(ManagerThread thread) const;
    // The timer that other parts of the program may keep for the start-up to remove at the end.
    void SetSecondTimer(std::uint32_t id) { secondTimer_ = id; }

  private:
    struct Started {
        ManagerThread thread;
        ComponentPtr<CVsThreadComponent> manager;
        bool registered = false;
    };

    bool StartThreads();
    void ReportThreads();
    void RunUiQueue();

    std::vector<Started> managers_;
    std::array<VsThreadId, 5> threads_{};
    std::vector<VsThreadId> started_;
    ComponentPtr<IUiManager> uiEvents_;
    ComponentPtr<CVsThread> timerThread_;
    std::uint32_t secondTimer_ = 0;
    CVsConnectionServer* connectionServer_ = nullptr;
    bool connectionServerStarted_ = false;
    bool phasesSent_ = false;
    bool running_ = false;
};

}  // namespace ringwell
