// The 64-bit millisecond tick by which every time-out, interval and period of the phone is measured, and
// the clock interface through which time-dependent logic receives it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ringwell {

// Milliseconds of a monotonic clock. A tick of 0 means "never" to its readers, so a reading is never 0.
[[nodiscard]] std::uint64_t VsGetTickCount64();

// Blocks the calling thread. Threads that serve a queue wait on it instead; this is for tools and tests.
void VsSleep(std::uint32_t milliseconds);

// A source of ticks. Logic whose rules depend on time takes one, so that a test can move time by hand.
class TickClock {
  public:
    virtual ~TickClock() = default;
    [[nodiscard]] virtual std::uint64_t Now() const = 0;
};

// The process's tick, VsGetTickCount64.
[[nodiscard]] const TickClock& SystemTickClock();

// A clock that moves only when told to; any thread may read it.
class ManualTickClock final : public TickClock {
  public:
    explicit ManualTickClock(std::uint64_t start = 1) : now_(start) {}
    [[nodiscard]] std::uint64_t Now() const override { return now_.load(std::memory_order_acquire); }
    void Set(std::uint64_t tick) { now_.store(tick, std::memory_order_release); }
    void Advance(std::uint64_t milliseconds) { now_.fetch_add(milliseconds, std::memory_order_acq_rel); }

  private:
    std::atomic<std::uint64_t> now_;
};

// Extends a 32-bit millisecond counter that wraps after about 49.7 days into 64 bits. A reading that falls
// below the previous one by more than kWrapThreshold counts as a wrap; a smaller backward step is taken as
// the counter stepping back, and the result steps back with it.
class TickExtender {
  public:
    static constexpr std::uint32_t kWrapThreshold = 0x0FFFFFFF;

    // Any thread may call it; one wrap is never counted twice.
    std::uint64_t Extend(std::uint32_t now);

  private:
    std::mutex mutex_;
    std::uint32_t last_ = 0;
    std::uint32_t wraps_ = 0;
};

}  // namespace ringwell
