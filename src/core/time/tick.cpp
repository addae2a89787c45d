#include "core/time/tick.h"

#include <chrono>
#include <thread>

namespace ringwell {

namespace {

class SteadyTickClock final : public TickClock {
  public:
    [[nodiscard]] std::uint64_t Now() const override { return VsGetTickCount64(); }
};

}  // namespace

std::uint64_t VsGetTickCount64() {
    // steady_clock is 64 bits wide already; the wrap counting of a 32-bit counter is not needed here.
    // One millisecond is added so that no reading is ever the "never" value 0.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) +
           1;
}

void VsSleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

const TickClock& SystemTickClock() {
    static const SteadyTickClock clock;
    return clock;
}

std::uint64_t TickExtender::Extend(std::uint32_t now) {
    const std::scoped_lock lock(mutex_);
    if (now < last_ && last_ - now > kWrapThreshold) ++wraps_;
    last_ = now;
    return (static_cast<std::uint64_t>(wraps_) << 32) + now;
}

}  // namespace ringwell
