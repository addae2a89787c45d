#include "app/manager_startup.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/event.h"
#include "core/thread/timer_queue.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {
namespace {

// The start phases reach OnStart, the stop phases OnStop, in this order.
constexpr std::uint32_t kStartPhases[] = {1, 2};
constexpr std::uint32_t kStopPhases[] = {5, 6};

std::size_t Slot(ManagerThread thread) { return static_cast<std::size_t>(thread); }

std::string ThreadLine(std::string_view label, VsThreadId id, std::string_view priority) {
    char number[16];
    std::snprintf(number, sizeof number, "%8.8" PRIX32, static_cast<std::uint32_t>(id));
    std::string line(label);
    line.append(number).append(" priority: ").append(priority).append("\r\n");
    return line;
}

}  // namespace

VsThreadId ManagerSet::GetThreadId(ManagerThread thread) const { return threads_[Slot(thread)]; }

bool ManagerSet::StartThreads() {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    const struct {
        ManagerThread thread;
        int priority;
    } workers[] = {
        {ManagerThread::SipAndTunnel, kSipThreadPriority},
        {ManagerThread::Rtp, kRtpThreadPriority},
        {ManagerThread::AudioAndCodec, kAudioThreadPriority},
        {ManagerThread::Http, kHttpThreadPriority},
    };
    for (const auto& worker : workers) {
        const VsThreadId id = dispatcher.Start(worker.priority, true);
        if (id == 0) return false;
        threads_[Slot(worker.thread)] = id;
        started_.push_back(id);
    }
    dispatcher.WaitAllStarted();
    return true;
}

void ManagerSet::ReportThreads() {
    if (!uiEvents_) return;
    const auto id = [this](ManagerThread t) { return threads_[Slot(t)]; };
    uiEvents_->AppendDiagnosticText(ThreadLine("UI Thread ID: ", id(ManagerThread::Ui), "below normal"));
    uiEvents_->AppendDiagnosticText(
        ThreadLine("SIP/Burrow Protocol Thread ID: ", id(ManagerThread::SipAndTunnel),
                   std::to_string(kSipThreadPriority)));
    uiEvents_->AppendDiagnosticText(
        ThreadLine("RTP Protocol Thread ID: ", id(ManagerThread::Rtp), std::to_string(kRtpThreadPriority)));
    uiEvents_->AppendDiagnosticText(
        ThreadLine("Audio/Codec Manager Thread ID: ", id(ManagerThread::AudioAndCodec),
                   std::to_string(kAudioThreadPriority)));
}

bool ManagerSet::Start(std::span<const ManagerStartup> list, CVsConnectionServer* connectionServer) {
    if (running_ || !managers_.empty()) return false;
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    threads_[Slot(ManagerThread::Ui)] = CVsMessageQueue::ForCurrentThread()->GetThreadId();
    connectionServer_ = connectionServer;
    running_ = true;

    // Every manager is made before any thread runs, so that a manager that cannot be made starts nothing.
    for (const ManagerStartup& entry : list) {
        ComponentPtr<CVsThreadComponent> manager = entry.make ? entry.make() : nullptr;
        if (!manager) {
            VsTrace("A manager could not be made; the phone does not start");
            Stop();
            return false;
        }
        managers_.push_back(Started{entry.thread, std::move(manager)});
    }
    if (!StartThreads()) {
        VsTrace("A manager thread could not be started; the phone does not start");
        Stop();
        return false;
    }

    // Bound before any call can reach them, published for the others to find.
    for (Started& started : managers_) {
        const VsWorkTarget where = VsWorkTarget::ForThread(threads_[Slot(started.thread)]);
        started.manager->RegisterAll(where);
        started.registered = dispatcher.RegisterComponent(started.manager.get(), where);
    }
    if (auto* ui = dispatcher.FindNamedTargetAs<IUiManager>(kUiManagerName))
        uiEvents_ = ComponentPtr<IUiManager>(ui);
    ReportThreads();

    timerThread_ = VsGetTimerQueue().Start(kTimerInterval, kTimerPriority);
    if (!timerThread_) {
        VsTrace("The timer queue could not be started; the phone does not start");
        Stop();
        return false;
    }
    if (connectionServer_) {
        connectionServerStarted_ = connectionServer_->Start(kConnectionServerPriority);
        if (!connectionServerStarted_) VsTrace("The connection server could not be started");
    }

    phasesSent_ = true;
    for (const std::uint32_t phase : kStartPhases) dispatcher.Notify(static_cast<std::int32_t>(phase), true);
    return true;
}

void ManagerSet::Stop() {
    if (!running_) return;
    running_ = false;
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    CVsTimerQueue& timers = VsGetTimerQueue();

    if (timerThread_) {
        timers.Stop(timerThread_);
        timerThread_.reset();
    }
    if (secondTimer_ != 0) timers.Remove(secondTimer_);
    secondTimer_ = 0;

    if (phasesSent_) dispatcher.Notify(static_cast<std::int32_t>(kStopPhases[0]), true);
    if (connectionServerStarted_) connectionServer_->Stop();
    connectionServerStarted_ = false;
    if (phasesSent_) dispatcher.Notify(static_cast<std::int32_t>(kStopPhases[1]), true);
    phasesSent_ = false;

    // No new call finds a manager by name from here on; what was queued to them still runs.
    for (Started& started : managers_) started.manager->UnregisterAll();
    uiEvents_.reset();
    dispatcher.Shutdown(kDrainTimeoutMs);

    // Only now, with every thread drained, are the managers let go: each last reference is dropped through
    // the manager's own phase proxy, so that the manager ends on its own thread.
    dispatcher.ReleaseComponents();
    for (Started& started : managers_) {
        CVsThreadComponent* manager = started.manager.Detach();
        IVsThreadComponent& lifecycle = manager->GetLifecycleProxy();
        lifecycle.Release();
    }
    managers_.clear();
    RunUiQueue();

    // The releases run on the threads while they drain once more; then the threads are joined.
    for (const VsThreadId id : started_) dispatcher.StopThread(id, kVsInfinite);
    started_.clear();
    threads_ = {};
    RunUiQueue();
}

void ManagerSet::RunUiQueue() {
    const auto& queue = CVsMessageQueue::ForCurrentThread();
    ThreadMessage message;
    while (queue->TryGet(message)) {
        CVsWorkDispatcher::ExecuteWork(message);
        message = ThreadMessage{};
    }
}

}  // namespace ringwell
