// The bound on the datagrams that wait in a manager's queue for its thread. A socket's own buffer is
// bounded and drops what does not fit; once the connection server has read a datagram it waits in the
// manager's queue instead, and this bound keeps that queue to the same rule: what does not fit is dropped
// and counted, so that a peer who sends faster than the thread works costs a bounded amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace ringwell {

class DatagramBacklog : public std::enable_shared_from_this<DatagramBacklog> {
  public:
    struct Limits {
        std::size_t datagrams = 0;
        std::size_t bytes = 0;
    };

    // The place of one waiting datagram. It is given back when it is destroyed, whether the datagram was
    // handled or thrown away unhandled, so a queued call that carries it gives it back in every case.
    class Place {
      public:
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place() { GiveBack(); }

        explicit operator bool() const { return owner_ != nullptr; }

      private:
        friend class DatagramBacklog;
        Place(std::shared_ptr<DatagramBacklog> owner, std::size_t bytes)
            : owner_(std::move(owner)), bytes_(bytes) {}
        void GiveBack() noexcept;

        std::shared_ptr<DatagramBacklog> owner_;
        std::size_t bytes_ = 0;
    };

    // `name` begins its trace lines.
    [[nodiscard]] static std::shared_ptr<DatagramBacklog> Create(std::string name, Limits limits);

    // A place for a datagram of `bytes` bytes, or an empty one when the queue is full, and the datagram is
    // then counted as dropped. As in a socket buffer, a queue that is below its byte bound takes one more
    // datagram whatever its size.
    [[nodiscard]] Place Admit(std::size_t bytes);

    // Any thread.
    [[nodiscard]] std::uint64_t Dropped() const;
    [[nodiscard]] std::size_t Waiting() const;
    [[nodiscard]] std::size_t WaitingBytes() const;
    [[nodiscard]] const Limits& GetLimits() const { return limits_; }

  private:
    DatagramBacklog(std::string name, Limits limits) : name_(std::move(name)), limits_(limits) {}
    void Release(std::size_t bytes) noexcept;

    const std::string name_;
    const Limits limits_;
    mutable std::mutex mutex_;
    std::size_t waiting_ = 0;
    std::size_t waitingBytes_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace ringwell
