#include "core/thread/event.h"

#include <chrono>

namespace ringwell {

bool CVsEvent::Create() {
    const std::scoped_lock lock(mutex_);
    closed_ = false;
    signalled_ = false;
    return true;
}

void CVsEvent::Close() {
    const std::scoped_lock lock(mutex_);
    if (closed_) return;
    closed_ = true;
    signalled_ = false;
    changed_.notify_all();
}

bool CVsEvent::IsCreated() const {
    const std::scoped_lock lock(mutex_);
    return !closed_;
}

// Waiters are notified with the lock held: a waiter that owns the event may destroy it as soon as its
// wait returns, and by then the notifying thread no longer touches it.
void CVsEvent::Set() {
    const std::scoped_lock lock(mutex_);
    if (closed_) return;
    signalled_ = true;
    if (mode_ == Mode::Manual) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void CVsEvent::Reset() {
    const std::scoped_lock lock(mutex_);
    signalled_ = false;
}

int CVsEvent::Wait(std::uint32_t milliseconds) {
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return signalled_ || closed_; };
    if (milliseconds == kVsInfinite) {
        changed_.wait(lock, ready);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
        return kTimedOut;
    }
    if (closed_) return kFailed;
    if (mode_ == Mode::Automatic) signalled_ = false;
    return kSignalled;
}

}  // namespace ringwell
