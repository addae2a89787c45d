// An event that threads wait on: set, it releases its waiters; a manual event stays set until reset,
// an automatic one is consumed by the wait it releases.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ringwell {

inline constexpr std::uint32_t kVsInfinite = 0xFFFFFFFF;

class CVsEvent {
  public:
    enum class Mode { Manual, Automatic };
    enum WaitResult : int { kSignalled = 0, kTimedOut = 1, kFailed = -1 };

    // Made unsignalled and ready to use.
    explicit CVsEvent(Mode mode = Mode::Manual) : mode_(mode) {}
    CVsEvent(const CVsEvent&) = delete;
    CVsEvent& operator=(const CVsEvent&) = delete;
    ~CVsEvent() { Close(); }

    // Makes a closed event usable again, unsignalled; true when it is usable.
    bool Create();
    // Waiters return kFailed, and so does every later wait until Create.
    void Close();
    [[nodiscard]] bool IsCreated() const;

    void Set();
    void Reset();

    // kSignalled, kTimedOut, or kFailed when the event is closed. kVsInfinite waits without limit.
    int Wait(std::uint32_t milliseconds);

  private:
    const Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
    bool closed_ = false;
};

}  // namespace ringwell
