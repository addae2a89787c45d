// Threads that run name look-ups, which may take seconds, so that no manager's thread waits for one. A
// look-up asked for again while it runs is run once, and its answer goes to every asker; at most a bounded
// number wait or run at a time, so that names a stranger makes up cost bounded work and memory. The phone's
// own names (its proxies) go before the rest and have room of their own, so strangers cannot crowd them out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/inet_address.h"

namespace ringwell {

class CVsLookupWorkers {
  public:
    static constexpr std::size_t kThreads = 4;
    static constexpr std::size_t kMostWaiting = 64;
    // Room kept beyond the bound for the phone's own names.
    static constexpr std::size_t kOwnReserve = 8;

    // The blocking look-up, run on a worker; and where its answer goes, called on that worker.
    using Job = std::function<AddressList()>;
    using Done = std::function<void(const AddressList&)>;

    explicit CVsLookupWorkers(std::size_t threads = kThreads, std::size_t mostWaiting = kMostWaiting);
    ~CVsLookupWorkers();
    CVsLookupWorkers(const CVsLookupWorkers&) = delete;
    CVsLookupWorkers& operator=(const CVsLookupWorkers&) = delete;

    // Queues the job, or joins the one of the same key that waits or runs; false, with nothing queued,
    // when the workers are stopped or as many look-ups as they take are waiting already. An own look-up
    // runs before every other that waits.
    bool Submit(const std::string& key, Job job, Done done, bool own = false);
    // Drops what waits and joins the threads once the look-ups they run have ended; no answer is given
    // after it returns.
    void Stop();
    [[nodiscard]] std::size_t Waiting() const;

  private:
    struct Lookup {
        Job job;
        std::vector<Done> askers;
        bool own = false;
    };
    void Serve();

    const std::size_t mostWaiting_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::map<std::string, Lookup> lookups_;  // queued or running, by key
    std::size_t strangers_ = 0;              // of them, those not the phone's own
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace ringwell
