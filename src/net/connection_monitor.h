// Watches up to 62 of the connection server's sockets for readiness. The server's own thread runs the
// first monitor inline, waiting in one poll for its queue and those sockets; each further monitor is a
// thread that reports every ready socket to the server in one batch and waits until the server has handled
// it. A monitor thread sleeps in poll with an eventfd through which the server wakes it; nothing runs on a
// timer.
#pragma once

#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ringwell {

enum class MonitorState : int {
    Read = 0,       // VS_MONITOR_READ: reading and errors
    ReadWrite = 1,  // VS_MONITOR_READ_WRITE: also writing, reported once, then back to Read
    Accept = 2,     // VS_MONITOR_ACCEPT: a listener
    Connect = 3,    // VS_MONITOR_CONNECT: an outgoing connect, reported once, then Connected
    Connected = 4,  // VS_MONITOR_CONNECTED: errors only, until the server says otherwise
};

// Socket events, numbered as the server's clients know them.
inline constexpr std::uint32_t kFdRead = 1;
inline constexpr std::uint32_t kFdWrite = 2;
inline constexpr std::uint32_t kFdAccept = 8;
inline constexpr std::uint32_t kFdConnect = 16;
inline constexpr std::uint32_t kFdClose = 32;

struct MonitorEvent {
    std::uint32_t connectionId = 0;
    int socket = -1;
    std::uint32_t event = 0;
    bool listening = false;  // reported for a socket in the Accept state
};

class CVsConnectionMonitor {
  public:
    static constexpr std::size_t kCapacity = 62;
    using ReportFunction = std::function<void(CVsConnectionMonitor&, std::vector<MonitorEvent>)>;

    // A monitor with a thread of its own, reporting through the function.
    explicit CVsConnectionMonitor(ReportFunction report);
    // A monitor that the server's thread runs itself through PollInline.
    CVsConnectionMonitor();
    ~CVsConnectionMonitor();
    CVsConnectionMonitor(const CVsConnectionMonitor&) = delete;
    CVsConnectionMonitor& operator=(const CVsConnectionMonitor&) = delete;

    bool Start();
    // Ends every wait of the thread and joins it.
    void Stop();

    // Called on the server thread. Entries are keyed by connection id, so a descriptor number that the
    // system hands out again never inherits an old registration.
    void Add(std::uint32_t connectionId, int socket, MonitorState state);
    void Change(std::uint32_t connectionId, MonitorState state);
    void Remove(std::uint32_t connectionId);
    // Removes and waits until the thread no longer holds the socket in poll, so that closing it really
    // releases it (a datagram port can then be bound again at once).
    void RemoveAndWait(std::uint32_t connectionId);
    // The server has handled the last batch: look again.
    void Continue();
    [[nodiscard]] std::size_t Assigned() const { return assigned_; }
    [[nodiscard]] bool IsInline() const { return inline_; }

    // For an inline monitor: one poll over the caller's descriptor and the sockets, up to the time-out
    // (-1: none). The events found come back; `waitFdReady` tells whether the caller's descriptor woke it.
    std::vector<MonitorEvent> PollInline(int waitFd, int timeout, bool& waitFdReady);

  private:
    struct Entry {
        std::uint32_t id;
        int socket;
        MonitorState state;
    };
    struct PendingChange {
        enum class Kind { Add, Change, Remove } kind;
        Entry entry;
    };

    void Run();
    void Wake();
    void Push(PendingChange change);
    void ApplyPending();  // under lock_
    void DrainWake();
    void AppendPollSet(std::vector<pollfd>& fds) const;
    // Events of the entries whose poll results start at entryFds, in entry order.
    std::vector<MonitorEvent> Collect(const pollfd* entryFds);

    ReportFunction report_;
    bool inline_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable appliedSignal_;
    std::vector<PendingChange> pending_;
    std::uint64_t requested_ = 0;
    std::uint64_t applied_ = 0;
    bool awaiting_ = false;
    bool stop_ = false;
    std::vector<Entry> entries_;  // the thread's own, in order of registration
    std::size_t assigned_ = 0;    // the server's count of its registrations here
};

}  // namespace ringwell
