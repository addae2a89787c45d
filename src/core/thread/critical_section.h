// The lock of the core library: a recursive critical section that counts its holders, and the scoped
// guard through which code takes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ringwell {

// The thread that holds it may enter it again. Also usable with std::scoped_lock and
// std::condition_variable_any through lock() and unlock().
class CVsCriticalSection {
  public:
    CVsCriticalSection() = default;
    CVsCriticalSection(const CVsCriticalSection&) = delete;
    CVsCriticalSection& operator=(const CVsCriticalSection&) = delete;
    virtual ~CVsCriticalSection() = default;

    void Lock() {
        mutex_.lock();
        holds_.fetch_add(1, std::memory_order_relaxed);
    }
    void Unlock() {
        holds_.fetch_sub(1, std::memory_order_relaxed);
        mutex_.unlock();
    }
    bool TryLock() {
        if (!mutex_.try_lock()) return false;
        holds_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // How often the section is entered right now, by its holder and all nested entries.
    [[nodiscard]] std::int32_t GetHoldCount() const { return holds_.load(std::memory_order_relaxed); }

    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

  private:
    std::recursive_mutex mutex_;
    std::atomic<std::int32_t> holds_{0};
};

// Enters the section on construction and leaves it on destruction. Nested Lock calls on one guard enter
// the section once and need as many Unlock calls; the guard belongs to the thread that made it.
class CVsSingleLock {
  public:
    explicit CVsSingleLock(CVsCriticalSection& section) : section_(section) { Lock(); }
    CVsSingleLock(const CVsSingleLock&) = delete;
    CVsSingleLock& operator=(const CVsSingleLock&) = delete;
    virtual ~CVsSingleLock() {
        if (count_ != 0) section_.Unlock();
    }

    void Lock() {
        if (count_ == 0) section_.Lock();
        ++count_;
    }
    // An Unlock without a matching Lock does nothing.
    void Unlock() {
        if (count_ == 0) return;
        if (--count_ == 0) section_.Unlock();
    }
    [[nodiscard]] bool IsLocked() const { return count_ != 0; }

  private:
    CVsCriticalSection& section_;
    std::int32_t count_ = 0;
};

// The interlocked counters: the new value is returned.
inline std::int32_t VsInterlockedIncrement(std::atomic<std::int32_t>& counter) {
    return counter.fetch_add(1, std::memory_order_acq_rel) + 1;
}
inline std::int32_t VsInterlockedDecrement(std::atomic<std::int32_t>& counter) {
    return counter.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

}  // namespace ringwell
