// The connection server owns every socket of the phone's protocol layers. Its one thread does all their
// reading, writing, accepting, connecting and closing; clients post requests naming a connection by its
// id and hear back through the sink they hand over. Monitor threads watch the sockets and a closer thread
// closes them in the background.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "net/connection_monitor.h"
#include "net/connection_request.h"
#include "net/connection_sink.h"
#include "net/inet_address.h"
#include "net/socket_buffer.h"
#include "net/socket_closer.h"

namespace ringwell {

class CVsConnectionServer {
  public:
    static constexpr std::size_t kDatagramBufferSize = 65536;
    // A listener whose accept failed for want of descriptors or memory is left alone this long: its
    // pending connection would wake the thread again at once, and the accept would fail again.
    static constexpr std::chrono::milliseconds kAcceptRetry{1000};

    CVsConnectionServer() = default;
    ~CVsConnectionServer() { Stop(); }
    CVsConnectionServer(const CVsConnectionServer&) = delete;
    CVsConnectionServer& operator=(const CVsConnectionServer&) = delete;

    // True once the thread runs.
    bool Start(int priority = 3);
    // Ends the thread: every open connection is closed and its sink hears OnClosed.
    void Stop();
    [[nodiscard]] bool IsRunning() const { return running_.load(std::memory_order_acquire); }

    // The first id is 1; 0 is never valid.
    std::uint32_t NewConnectionId() { return nextId_.fetch_add(1, std::memory_order_acq_rel) + 1; }

    // Client operations, callable from any thread. Success or failure shows only through the sink; a
    // request that cannot reach the thread fails at once, on the calling thread, with OnClosed.
    void Listen(std::uint32_t id, const CVsInetAddress& local, std::shared_ptr<IVsConnectionSink> sink,
                bool rawAccept = false);
    void Connect(std::uint32_t id, const CVsInetAddress& remote, std::shared_ptr<IVsConnectionSink> sink);
    void WaitData(int socket, std::uint32_t id, std::shared_ptr<IVsConnectionSink> sink);
    // The linger time is in milliseconds.
    void Close(std::uint32_t id, std::uint32_t lingerMs = 0);
    void WriteTo(std::uint32_t id, const CVsInetAddress& destination, std::vector<std::uint8_t> data);
    void Write(std::uint32_t id, std::vector<std::uint8_t> data);
    void Detach(std::uint32_t id);
    void CheckSendReady(std::uint32_t id);
    void ConnectPackets(std::uint32_t id, const CVsInetAddress& local,
                        std::shared_ptr<IVsConnectionSink> sink, const CVsInetAddress& remote);
    void ListenPackets(std::uint32_t id, const CVsInetAddress& local,
                       std::shared_ptr<IVsConnectionSink> sink);

    // What a test or a benchmark may look at: the number of monitors and how often the thread woke.
    [[nodiscard]] std::size_t MonitorCount() const;
    [[nodiscard]] std::uint64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }

  private:
    struct Connection {
        int socket = -1;
        std::uint32_t id = 0;
        CVsSocketBuffer buffer;
        std::shared_ptr<IVsConnectionSink> sink;
        bool rawAccept = false;
        bool packet = false;
        bool sent = true;  // bytes went out since the sink last heard OnSendReady
        // An outgoing connect not yet reported: its monitor waits for it alone, and what is written
        // meanwhile goes out once it is reported.
        bool connecting = false;
        CVsConnectionMonitor* monitor = nullptr;
    };
    struct EventBatch {
        CVsConnectionMonitor* monitor;
        std::vector<MonitorEvent> events;
    };
    struct Quit {};
    struct PausedListener {
        std::uint32_t id;
        int socket;
        std::chrono::steady_clock::time_point until;
    };
    using Message = std::variant<std::unique_ptr<STConnectionServerRequest>, EventBatch, Quit>;

    void Post(std::unique_ptr<STConnectionServerRequest> request);
    bool Enqueue(Message message);
    void Run();
    void Handle(std::unique_ptr<STConnectionServerRequest> request);
    void HandleEvent(const MonitorEvent& event);
    void HandleListenEvent(Connection& listener, const MonitorEvent& event);
    void PauseListener(Connection& listener);
    // The poll's time-out while the queue is empty: none, or until the first paused listener is due.
    [[nodiscard]] int IdleTimeout() const;
    void ResumeListeners();
    void Read(Connection& connection);

    CVsConnectionMonitor* AddMonitor(std::uint32_t id, int socket, MonitorState state);
    void ChangeMonitor(Connection& connection, MonitorState state);
    void Abort(STConnectionServerRequest& request, int socket);
    Connection& Register(STConnectionServerRequest& request, int socket, CVsConnectionMonitor* monitor,
                         bool packet);
    void CloseConnection(std::uint32_t id, std::uint32_t lingerMs, bool giveToCloser = true);
    bool Flush(Connection& connection, std::uint32_t& sent);
    void WatchWrites(Connection& connection);
    // Sends what the buffer holds, as far as the socket takes it; OnSendReady once it is all gone.
    void SendHeld(Connection& connection);

    std::atomic<std::uint32_t> nextId_{0};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> wakeups_{0};
    std::thread thread_;
    std::mutex startStop_;

    // The queue into the thread, woken through an eventfd only while the thread sleeps.
    mutable std::mutex queueLock_;
    std::deque<Message> queue_;
    bool accepting_ = false;
    bool sleeping_ = false;
    int wakeFd_ = -1;

    // The thread's own.
    std::unordered_map<std::uint32_t, std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<CVsConnectionMonitor>> monitors_;
    std::unique_ptr<CVsSocketCloser> closer_;
    std::vector<std::uint8_t> datagram_;
    std::vector<PausedListener> pausedListeners_;
    mutable std::mutex monitorsLock_;  // only for MonitorCount from other threads
};

}  // namespace ringwell
