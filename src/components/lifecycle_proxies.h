// The proxies of the two interfaces that every manager has: its phases and its single notification. The
// work dispatcher sends the phases through the first, and the timer queue ticks a manager through the
// second, so that both run on the manager's own thread.
#pragma once

#include <cstdint>

#include "components/thread_proxy.h"
#include "core/thread/component.h"

namespace ringwell {

class ThreadComponentProxy final : public ThreadProxy<IVsThreadComponent> {
  public:
    using ThreadProxy::ThreadProxy;

    std::int32_t OnStart(std::uint32_t phase) override { return Queue(&IVsThreadComponent::OnStart, phase); }
    std::int32_t OnStop(std::uint32_t phase) override { return Queue(&IVsThreadComponent::OnStop, phase); }
    std::int32_t OnPhase(std::uint32_t phase) override { return Queue(&IVsThreadComponent::OnPhase, phase); }

  private:
    std::int32_t Queue(std::int32_t (IVsThreadComponent::*operation)(std::uint32_t), std::uint32_t phase) {
        Post(operation, phase);
        return 0;
    }
};

class NotifyProxy final : public ThreadProxy<IVsNotify> {
  public:
    using ThreadProxy::ThreadProxy;

    std::int32_t Notify(std::uint32_t a, std::uint32_t b) override {
        Post(&IVsNotify::Notify, a, b);
        return 0;
    }
};

}  // namespace ringwell
