#include "core/thread/thread_loop.h"

#include <algorithm>

namespace ringwell {
namespace {

thread_local CVsThreadLoop* tLoop = nullptr;

}  // namespace

CVsThreadLoop::CVsThreadLoop(const TickClock& clock)
    : timers_(MakeComponent<CVsTimerQueue>(clock)), outer_(std::exchange(tLoop, this)) {}

CVsThreadLoop::~CVsThreadLoop() { tLoop = outer_; }

CVsThreadLoop* CVsThreadLoop::ForCurrentThread() { return tLoop; }

std::uint32_t CVsThreadLoop::AddSettle(std::function<void()> work) {
    const std::uint32_t id = nextSettle_++;
    settles_.emplace_back(id, std::move(work));
    return id;
}

void CVsThreadLoop::RemoveSettle(std::uint32_t id) {
    std::erase_if(settles_, [id](const auto& entry) { return entry.first == id; });
}

void CVsThreadLoop::Settle() {
    if (settles_.empty()) return;
    // Settling work may add or remove settling work; each runs as it stood when the pass began.
    const auto current = settles_;
    for (const auto& entry : current) {
        const std::uint32_t id = entry.first;
        if (std::any_of(settles_.begin(), settles_.end(), [id](const auto& e) { return e.first == id; }))
            entry.second();
    }
}

std::optional<std::chrono::steady_clock::time_point> CVsThreadLoop::NextWake() {
    const std::optional<std::uint64_t> due = timers_->NextDue();
    if (!due) return std::nullopt;
    const std::uint64_t now = timers_->GetClock().Now();
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(*due > now ? *due - now : 0);
}

ComponentPtr<CVsTimerQueue> VsGetThreadTimers() {
    if (const CVsThreadLoop* loop = CVsThreadLoop::ForCurrentThread()) return loop->Timers();
    return ComponentPtr<CVsTimerQueue>(&VsGetTimerQueue());
}

}  // namespace ringwell
