// The thread that closes the connection server's sockets in the background. A socket handed over with a
// linger time is shut down for sending and kept until the peer has closed too or the time is up; many
// sockets linger at once, so one dead peer holds up no other close.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ringwell {

class CVsSocketCloser {
  public:
    CVsSocketCloser();
    // Closes at once whatever is still queued or lingering.
    ~CVsSocketCloser();
    CVsSocketCloser(const CVsSocketCloser&) = delete;
    CVsSocketCloser& operator=(const CVsSocketCloser&) = delete;

    bool Start();
    void Stop();

    // The closer owns the socket from now on. The linger time is in milliseconds; 0 closes at once.
    void Queue(int socket, std::uint32_t lingerMs);
    // Sockets handed over and not yet closed.
    [[nodiscard]] std::size_t Pending() const;

  private:
    struct Lingering {
        int socket;
        std::int64_t deadline;  // steady milliseconds
    };
    struct Queued {
        int socket;
        std::uint32_t lingerMs;
    };

    void Run();
    void Wake();
    void Take(const Queued& queued, std::int64_t now);
    void CloseOwned(int socket);

    int wakeFd_ = -1;
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<Queued> queue_;
    std::vector<Lingering> lingering_;  // the thread's own
    std::size_t open_ = 0;              // handed over and not yet closed; guarded by lock_
    bool stop_ = false;
};

}  // namespace ringwell
