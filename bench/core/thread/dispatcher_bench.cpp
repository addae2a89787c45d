// What a posted call costs beside a bare mutex-and-condition-variable queue of std::function, and how
// often an idle message thread wakes.
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/thread/event.h"
#include "core/thread/timer_queue.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {
namespace {

// The reference: one consumer thread over a locked deque.
class BareQueue {
  public:
    BareQueue() : consumer_([this] { Consume(); }) {}
    ~BareQueue() {
        Post({});
        consumer_.join();
    }
    void Post(std::function<void()> job) {
        {
            const std::scoped_lock lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        arrived_.notify_one();
    }

  private:
    void Consume() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                arrived_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (!job) return;
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> jobs_;
    std::thread consumer_;
};

// What a proxy call posts: the callee and an argument.
struct Callee {
    std::uint64_t sum = 0;
    void Take(std::uint32_t value) { sum += value; }
};

void BM_BareQueuePost(benchmark::State& state) {
    BareQueue queue;
    Callee callee;
    std::uint32_t n = 0;
    for (auto _ : state) queue.Post([&callee, value = n++] { callee.Take(value); });
    CVsEvent drained;
    queue.Post([&] { drained.Set(); });
    drained.Wait(kVsInfinite);
    benchmark::DoNotOptimize(callee.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareQueuePost)->UseRealTime();

void BM_PostWork(benchmark::State& state) {
    CVsWorkDispatcher dispatcher;
    const VsWorkTarget target = VsWorkTarget::ForThread(dispatcher.Start(true));
    Callee callee;
    std::uint32_t n = 0;
    for (auto _ : state)
        CVsWorkDispatcher::PostWork(target, [callee = &callee, value = n++] { callee->Take(value); });
    CVsEvent drained;
    CVsWorkDispatcher::PostWork(target, [&] { drained.Set(); });
    drained.Wait(kVsInfinite);
    benchmark::DoNotOptimize(callee.sum);
    state.SetItemsProcessed(state.iterations());
    dispatcher.Stop(kVsInfinite);
}
BENCHMARK(BM_PostWork)->UseRealTime();

// Context switches of one thread of this process, voluntary and forced.
long ContextSwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    long total = 0;
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
            total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

void MeasureIdleSecond(benchmark::State& state, pid_t tid) {
    for (auto _ : state) {
        const long before = ContextSwitches(tid);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["wakeups_per_second"] = static_cast<double>(ContextSwitches(tid) - before);
    }
}

void BM_IdleMessageThreadWakeups(benchmark::State& state) {
    CVsWorkDispatcher dispatcher;
    const VsWorkTarget target = VsWorkTarget::ForThread(dispatcher.Start(true));
    std::atomic<pid_t> tid{0};
    CVsEvent known;
    CVsWorkDispatcher::PostWork(target, [&] {
        tid = gettid();
        known.Set();
    });
    known.Wait(kVsInfinite);
    MeasureIdleSecond(state, tid);
    dispatcher.Stop(kVsInfinite);
}
BENCHMARK(BM_IdleMessageThreadWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

// A timer thread with one entry due far away sleeps until then.
void BM_IdleTimerThreadWakeups(benchmark::State& state) {
    class TidProbe final : public CVsSimpleComponent, public IVsNotify {
      public:
        TidProbe() { ExposeInterface<IVsNotify>(this); }
        std::int32_t Notify(std::uint32_t, std::uint32_t reason) override {
            if (reason == kTimerFinished) {
                tid = gettid();
                known.Set();
            }
            return 0;
        }
        std::atomic<pid_t> tid{0};
        CVsEvent known;
    };
    auto queue = MakeComponent<CVsTimerQueue>();
    const auto thread = queue->Start(40, kNormalPriority);
    auto probe = MakeComponent<TidProbe>();
    queue->Add(probe.get(), 0, false);
    probe->known.Wait(kVsInfinite);
    queue->Add(probe.get(), 3600 * 1000, true);
    MeasureIdleSecond(state, probe->tid);
    queue->Stop(thread);
}
BENCHMARK(BM_IdleTimerThreadWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
