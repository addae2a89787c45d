#include "net/datagram_backlog.h"

#include <utility>

#include "core/diagnostics/vs_trace.h"

namespace ringwell {

DatagramBacklog::Place::Place(Place&& other) noexcept
    : owner_(std::move(other.owner_)), bytes_(std::exchange(other.bytes_, 0)) {}

DatagramBacklog::Place& DatagramBacklog::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        GiveBack();
        owner_ = std::move(other.owner_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void DatagramBacklog::Place::GiveBack() noexcept {
    if (owner_) std::exchange(owner_, nullptr)->Release(std::exchange(bytes_, 0));
}

std::shared_ptr<DatagramBacklog> DatagramBacklog::Create(std::string name, Limits limits) {
    return std::shared_ptr<DatagramBacklog>(new DatagramBacklog(std::move(name), limits));
}

DatagramBacklog::Place DatagramBacklog::Admit(std::size_t bytes) {
    std::uint64_t dropped = 0;
    std::size_t waiting = 0;
    {
        const std::lock_guard guard(mutex_);
        if (waiting_ < limits_.datagrams && waitingBytes_ < limits_.bytes) {
            ++waiting_;
            waitingBytes_ += bytes;
            return Place(shared_from_this(), bytes);
        }
        dropped = ++dropped_;
        waiting = waiting_;
    }
    // A flood drops datagrams by the thousand: the trace tells of the first and then of every doubling.
    if ((dropped & (dropped - 1)) == 0) {
        VsTrace(name_ + " - queue full, datagram dropped - DROPPED=" + std::to_string(dropped) +
                " WAITING=" + std::to_string(waiting));
    }
    return {};
}

void DatagramBacklog::Release(std::size_t bytes) noexcept {
    const std::lock_guard guard(mutex_);
    --waiting_;
    waitingBytes_ -= bytes;
}

std::uint64_t DatagramBacklog::Dropped() const {
    const std::lock_guard guard(mutex_);
    return dropped_;
}

std::size_t DatagramBacklog::Waiting() const {
    const std::lock_guard guard(mutex_);
    return waiting_;
}

std::size_t DatagramBacklog::WaitingBytes() const {
    const std::lock_guard guard(mutex_);
    return waitingBytes_;
}

}  // namespace ringwell
