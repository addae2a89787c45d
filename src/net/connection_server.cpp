#include "net/connection_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <string>

#include "core/diagnostics/error_context.h"
#include "core/diagnostics/vs_trace.h"
#include "net/socket.h"

namespace ringwell {

namespace {

constexpr std::uint32_t kFailedBindCode = 0x80004005U;
constexpr std::uint32_t kFailedBindLevel = 7;
constexpr int kDatagramsPerEvent = 64;

void Log(const char* text, std::uint32_t id) { VsTrace(std::string(text) + std::to_string(id)); }

void LogWithSocket(const char* text, std::uint32_t id, int socket) {
    VsTrace(std::string(text) + std::to_string(id) + " SOCKET=" + std::to_string(socket));
}

void ReportFailedBind(const CVsInetAddress& local) {
    VsReportError(true, kFailedBindCode, "FATAL: Failed to bind to " + local.ToString(true).str(),
                  kFailedBindLevel);
}

bool StillReadable(int socket) {
    pollfd entry{socket, POLLIN, 0};
    int result = 0;
    do {
        result = ::poll(&entry, 1, 0);
    } while (result < 0 && errno == EINTR);
    return result > 0 && (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

}  // namespace

bool CVsConnectionServer::Start(int priority) {
    (void)priority;  // every thread of the server runs at the system's normal priority
    const std::lock_guard guard(startStop_);
    if (thread_.joinable()) return true;
    VsTrace("Socket server is starting");
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    std::promise<void> started;
    auto ready = started.get_future();
    {
        const std::lock_guard queueGuard(queueLock_);
        queue_.clear();
        accepting_ = true;
        sleeping_ = false;
    }
    try {
        thread_ = std::thread([this, &started] {
            VsTrace("CONNECTION SERVER THREAD RUNNING");
            datagram_.assign(kDatagramBufferSize, 0);
            closer_ = std::make_unique<CVsSocketCloser>();
            closer_->Start();
            running_.store(true, std::memory_order_release);
            started.set_value();
            Run();
        });
    } catch (const std::system_error&) {
        const std::lock_guard queueGuard(queueLock_);
        accepting_ = false;
        ::close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    ready.wait();
    return true;
}

void CVsConnectionServer::Stop() {
    const std::lock_guard guard(startStop_);
    if (!thread_.joinable()) return;
    {
        const std::lock_guard queueGuard(queueLock_);
        // Everything posted before the stop is still handled; anything later fails at once.
        queue_.emplace_back(Quit{});
        accepting_ = false;
    }
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(wakeFd_);
    wakeFd_ = -1;
}

std::size_t CVsConnectionServer::MonitorCount() const {
    const std::lock_guard guard(monitorsLock_);
    return monitors_.size();
}

bool CVsConnectionServer::Enqueue(Message message) {
    bool wake = false;
    {
        const std::lock_guard guard(queueLock_);
        if (!accepting_) return false;
        queue_.push_back(std::move(message));
        wake = sleeping_;
        sleeping_ = false;
    }
    if (wake) {
        const std::uint64_t one = 1;
        while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
        }
    }
    return true;
}

void CVsConnectionServer::Post(std::unique_ptr<STConnectionServerRequest> request) {
    const int socket = request->socket;
    const std::uint32_t id = request->connectionId;
    auto sink = request->sink;
    if (Enqueue(std::move(request))) return;
    // The server is not running: the request fails here, on the caller's thread.
    if (socket >= 0) ::close(socket);
    if (sink) sink->OnClosed(id);
}

void CVsConnectionServer::Run() {
    bool polledLast = false;
    for (;;) {
        std::deque<Message> batch;
        {
            const std::lock_guard guard(queueLock_);
            batch.swap(queue_);
            sleeping_ = batch.empty();
        }
        bool quit = false;
        for (auto& message : batch) {
            if (std::holds_alternative<Quit>(message)) {
                quit = true;
                break;
            }
            if (auto* request = std::get_if<std::unique_ptr<STConnectionServerRequest>>(&message)) {
                Handle(std::move(*request));
            } else if (auto* events = std::get_if<EventBatch>(&message)) {
                for (const auto& event : events->events) HandleEvent(event);
                events->monitor->Continue();
            }
        }
        if (quit) break;
        // With the queue empty the thread sleeps in one poll over its queue's eventfd and the sockets of
        // the inline monitor; after a batch it only looks whether any of those sockets is ready.
        CVsConnectionMonitor* own = monitors_.empty() ? nullptr : monitors_.front().get();
        const bool idle = batch.empty();
        if (!idle && (own == nullptr || own->Assigned() == 0)) continue;
        // Right after a poll, a batch (often what the sinks posted from that poll's events) is followed by
        // the queue rather than by another look: the sockets wait at most one batch longer.
        if (!idle && polledLast) {
            polledLast = false;
            continue;
        }
        polledLast = true;
        bool woken = false;
        std::vector<MonitorEvent> ready;
        if (own != nullptr) {
            ready = own->PollInline(wakeFd_, idle ? IdleTimeout() : 0, woken);
        } else {
            pollfd entry{wakeFd_, POLLIN, 0};
            woken = ::poll(&entry, 1, -1) > 0;
        }
        if (woken) {
            std::uint64_t count = 0;
            while (::read(wakeFd_, &count, sizeof(count)) < 0 && errno == EINTR) {
            }
        }
        if (idle) {
            wakeups_.fetch_add(1, std::memory_order_relaxed);
            const std::lock_guard guard(queueLock_);
            sleeping_ = false;
        }
        for (const auto& event : ready) HandleEvent(event);
        ResumeListeners();
    }

    // The thread ends: monitors first, so that no socket stays in a poll, then every connection.
    for (auto& monitor : monitors_) monitor->Stop();
    std::vector<std::uint32_t> open;
    for (const auto& [id, connection] : connections_) open.push_back(id);
    for (const std::uint32_t id : open) {
        Log("Socket closed because thread close - ID=", id);
        CloseConnection(id, 0);
    }
    closer_->Stop();
    closer_.reset();
    {
        const std::lock_guard guard(monitorsLock_);
        monitors_.clear();
    }
    datagram_.clear();
    running_.store(false, std::memory_order_release);
}

CVsConnectionMonitor* CVsConnectionServer::AddMonitor(std::uint32_t id, int socket, MonitorState state) {
    if (socket < 0) return nullptr;
    CVsSocket(socket).SetBlocking(false);
    CVsConnectionMonitor* chosen = nullptr;
    for (auto& monitor : monitors_) {
        if (monitor->Assigned() < CVsConnectionMonitor::kCapacity) {
            chosen = monitor.get();
            break;
        }
    }
    if (chosen == nullptr && monitors_.empty()) {
        // The first monitor is the server thread itself.
        const std::lock_guard guard(monitorsLock_);
        monitors_.push_back(std::make_unique<CVsConnectionMonitor>());
        chosen = monitors_.back().get();
    }
    if (chosen == nullptr) {
        auto monitor = std::make_unique<CVsConnectionMonitor>(
            [this](CVsConnectionMonitor& from, std::vector<MonitorEvent> events) {
                Enqueue(EventBatch{&from, std::move(events)});
            });
        if (!monitor->Start()) return nullptr;
        chosen = monitor.get();
        const std::lock_guard guard(monitorsLock_);
        monitors_.push_back(std::move(monitor));
    }
    chosen->Add(id, socket, state);
    return chosen;
}

void CVsConnectionServer::ChangeMonitor(Connection& connection, MonitorState state) {
    if (connection.monitor) connection.monitor->Change(connection.id, state);
}

void CVsConnectionServer::Abort(STConnectionServerRequest& request, int socket) {
    // The socket was never watched, so it can be closed here and its port is free at once.
    if (socket >= 0) ::close(socket);
    if (request.sink) request.sink->OnClosed(request.connectionId);
}

CVsConnectionServer::Connection& CVsConnectionServer::Register(STConnectionServerRequest& request, int socket,
                                                               CVsConnectionMonitor* monitor, bool packet) {
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->id = request.connectionId;
    connection->sink = request.sink;
    connection->rawAccept = request.rawAccept;
    connection->packet = packet;
    connection->monitor = monitor;
    Connection& added = *connection;
    connections_[request.connectionId] = std::move(connection);
    return added;
}

void CVsConnectionServer::CloseConnection(std::uint32_t id, std::uint32_t lingerMs, bool giveToCloser) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    std::unique_ptr<Connection> connection = std::move(found->second);
    connections_.erase(found);
    if (connection->monitor) {
        // A socket that is closed here, or handed on, must first be out of every poll.
        if (connection->packet || !giveToCloser)
            connection->monitor->RemoveAndWait(id);
        else
            connection->monitor->Remove(id);
    }
    if (giveToCloser) {
        if (connection->packet) {
            // Closed before it is reported, so that the client can bind the same port again at once.
            ::close(connection->socket);
        } else {
            closer_->Queue(connection->socket, lingerMs);
        }
    }
    if (connection->sink) connection->sink->OnClosed(id);
}

bool CVsConnectionServer::Flush(Connection& connection, std::uint32_t& sent) {
    return connection.buffer.AsyncSend(connection.socket, {}, &sent);
}

void CVsConnectionServer::WatchWrites(Connection& connection) {
    // A pending connect's monitor must report the connect itself; the connect then sends what is held.
    if (connection.connecting) return;
    ChangeMonitor(connection, MonitorState::ReadWrite);
}

void CVsConnectionServer::SendHeld(Connection& connection) {
    const std::uint32_t id = connection.id;
    if (connection.buffer.IsSendEmpty()) {
        connection.sink->OnSendReady(id);
        return;
    }
    std::uint32_t sent = 0;
    if (!Flush(connection, sent)) {
        Log("FD_WRITE - m_cSocketBuffer.AsyncSend(...) failed for ID=", id);
        CloseConnection(id, 0);
        return;
    }
    if (sent != 0) connection.sent = true;
    if (!connection.buffer.IsSendEmpty())
        ChangeMonitor(connection, MonitorState::ReadWrite);
    else
        connection.sink->OnSendReady(id);
}

void CVsConnectionServer::Handle(std::unique_ptr<STConnectionServerRequest> request) {
    if (!request || request->connectionId == 0) return;
    STConnectionServerRequest& r = *request;
    const std::uint32_t id = r.connectionId;
    const bool needsSink =
        r.type == ConnectionRequestType::Listen || r.type == ConnectionRequestType::Connect ||
        r.type == ConnectionRequestType::WaitData || r.type == ConnectionRequestType::ConnectPackets ||
        r.type == ConnectionRequestType::ListenPackets;
    if (needsSink && !r.sink) {
        if (r.type == ConnectionRequestType::WaitData && r.socket >= 0) ::close(r.socket);
        return;
    }
    if (needsSink && connections_.count(id) != 0) {
        // An id names one connection; a second set-up under a live id is a client's mistake.
        VsTrace("Connection request for an id already in use - ID=" + std::to_string(id));
        if (r.type == ConnectionRequestType::WaitData && r.socket >= 0) ::close(r.socket);
        return;
    }
    const auto found = connections_.find(id);
    Connection* connection = found == connections_.end() ? nullptr : found->second.get();

    switch (r.type) {
        case ConnectionRequestType::Listen: {
            CVsSocket socket;
            if (!socket.OpenListener(r.first)) {
                ReportFailedBind(r.first);
                Abort(r, -1);
                return;
            }
            CVsConnectionMonitor* monitor = AddMonitor(id, socket.Handle(), MonitorState::Accept);
            if (!monitor) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_LISTEN - AddMonitor failed - ID=", id);
                Abort(r, socket.Handle());
                return;
            }
            Register(r, socket.Handle(), monitor, false);
            r.sink->OnListening(id);
            return;
        }
        case ConnectionRequestType::Connect: {
            CVsSocket socket;
            if (!socket.Create(false)) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_CONNECT - Create(...) failed - ID=", id);
                Abort(r, -1);
                return;
            }
            socket.SetBlocking(false);
            // Connect before the socket is watched: an unconnected stream socket polls as hung up.
            if (!socket.Connect(r.first) && errno != EINPROGRESS) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_CONNECT - connect(...) failed - ID=", id);
                Abort(r, socket.Handle());
                return;
            }
            CVsConnectionMonitor* monitor = AddMonitor(id, socket.Handle(), MonitorState::Connect);
            if (!monitor) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_CONNECT - AddMonitor(...) failed - ID=", id);
                Abort(r, socket.Handle());
                return;
            }
            Register(r, socket.Handle(), monitor, false).connecting = true;
            return;  // the outcome arrives as FD_CONNECT or FD_CLOSE
        }
        case ConnectionRequestType::WaitData: {
            const int socket = r.socket;
            r.socket = -1;
            CVsConnectionMonitor* monitor = AddMonitor(id, socket, MonitorState::ReadWrite);
            if (!monitor) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_WAIT_DATA - AddMonitor failed - ID=", id);
                Abort(r, socket);
                return;
            }
            Register(r, socket, monitor, false);
            return;
        }
        case ConnectionRequestType::Close: {
            if (!connection) return;
            if (!connection->packet && r.lingerMs != 0) {
                std::uint32_t sent = 0;
                Flush(*connection, sent);
            }
            Log("VS_CONFIG_CONNECTION_MESSAGE_CLOSE - ID=", id);
            CloseConnection(id, connection->packet ? 0 : r.lingerMs);
            return;
        }
        case ConnectionRequestType::WriteTo: {
            if (r.data.empty() || !connection || !connection->packet) return;
            // A datagram that cannot be sent is dropped; the socket stays.
            if (!CVsSocket(connection->socket).SendTo(r.data.data(), r.data.size(), r.second, MSG_DONTWAIT))
                Log("VS_CONFIG_CONNECTION_MESSAGE_WRITE_TO - SendTo(...) failed - ID=", id);
            return;
        }
        case ConnectionRequestType::Write: {
            if (r.data.empty() || !connection) return;
            if (connection->packet) {
                std::size_t count = 0;
                if (!CVsSocket(connection->socket).Send(r.data.data(), r.data.size(), count, MSG_DONTWAIT))
                    Log("VS_CONFIG_CONNECTION_MESSAGE_WRITE - UDP - AsyncSend(...) failed - ID=", id);
                return;
            }
            std::uint32_t sent = 0;
            if (!connection->buffer.AsyncSend(connection->socket, r.data, &sent)) {
                LogWithSocket("VS_CONFIG_CONNECTION_MESSAGE_WRITE - AsyncSend(...) failed - ID=", id,
                              connection->socket);
                CloseConnection(id, 0);
                return;
            }
            if (sent != 0) connection->sent = true;
            // What the socket could not take goes out as soon as it can take more.
            if (!connection->buffer.IsSendEmpty()) WatchWrites(*connection);
            return;
        }
        case ConnectionRequestType::Detach: {
            if (!connection) return;
            const auto sink = connection->sink;
            const int socket = connection->socket;
            if (connection->monitor) {
                connection->monitor->RemoveAndWait(id);
                connection->monitor = nullptr;
            }
            CVsSocket(socket).SetBlocking(true);
            CloseConnection(id, 0, false);
            if (sink) sink->OnDetached(id, socket);
            return;
        }
        case ConnectionRequestType::CheckSendReady: {
            if (!connection) return;
            if (connection->packet) {
                connection->sink->OnSendReady(id);
                return;
            }
            std::uint32_t sent = 0;
            if (!Flush(*connection, sent)) {
                LogWithSocket("VS_CONFIG_CONNECTION_MESSAGE_CHECK_SEND_READY - AsyncSend(...) failed - ID=",
                              id, connection->socket);
                CloseConnection(id, 0);
                return;
            }
            if (sent != 0) connection->sent = true;
            if (!connection->buffer.IsSendEmpty()) {
                WatchWrites(*connection);
                return;
            }
            if (connection->sent) {
                connection->sent = false;
                connection->sink->OnSendReady(id);
            }
            return;
        }
        case ConnectionRequestType::ConnectPackets:
        case ConnectionRequestType::ListenPackets: {
            CVsSocket socket;
            if (!socket.OpenUdp(r.first)) {
                ReportFailedBind(r.first);
                Abort(r, -1);
                return;
            }
            if (r.type == ConnectionRequestType::ConnectPackets && !socket.Connect(r.second)) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_LISTEN_PACKETS - AddMonitor(...) failed - ID=", id);
                Abort(r, socket.Handle());
                return;
            }
            CVsConnectionMonitor* monitor = AddMonitor(id, socket.Handle(), MonitorState::Read);
            if (!monitor) {
                Log("VS_CONFIG_CONNECTION_MESSAGE_LISTEN_PACKETS - AddMonitor(...) failed - ID=", id);
                Abort(r, socket.Handle());
                return;
            }
            Register(r, socket.Handle(), monitor, true);
            r.sink->OnListening(id);
            return;
        }
    }
}

void CVsConnectionServer::HandleEvent(const MonitorEvent& event) {
    const auto found = connections_.find(event.connectionId);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    if (!connection.sink || connection.socket != event.socket) return;
    const std::uint32_t id = connection.id;
    if (event.listening) {
        HandleListenEvent(connection, event);
        return;
    }
    switch (event.event) {
        case kFdClose:
            Log("FD_CLOSE - ID=", id);
            CloseConnection(id, 0);
            return;
        case kFdConnect:
            connection.connecting = false;
            ChangeMonitor(connection, MonitorState::Read);
            connection.sink->OnConnected(id);
            // What was written while the connect was pending goes out now.
            if (!connection.buffer.IsSendEmpty()) SendHeld(connection);
            return;
        case kFdWrite:
            SendHeld(connection);
            return;
        case kFdRead:
            Read(connection);
            return;
        default:
            return;
    }
}

void CVsConnectionServer::Read(Connection& connection) {
    const std::uint32_t id = connection.id;
    if (!connection.packet) {
        if (!StillReadable(connection.socket)) return;
        std::size_t count = 0;
        if (!connection.buffer.AsyncRecv(connection.socket, 0, &count)) {
            Log("FD_READ - m_cSocketBuffer.AsyncRecv(...) failed for ID=", id);
            CloseConnection(id, 0);
            return;
        }
        const std::uint32_t fill = connection.buffer.GetRecvFill();
        if (fill > 0) {
            const std::span<const std::uint8_t> held = connection.buffer.RecvBytes();
            std::vector<std::uint8_t> data(held.begin(), held.end());
            connection.buffer.ConsumeRecv(fill);
            connection.sink->OnData(id, std::move(data));
        }
        if (count == 0) {
            // A readable stream that gives no byte has been closed by the peer.
            Log("FD_CLOSE - ID=", id);
            CloseConnection(id, 0);
        }
        return;
    }
    const auto sink = connection.sink;
    const int socket = connection.socket;
    for (int i = 0; i < kDatagramsPerEvent; ++i) {
        sockaddr_in raw{};
        socklen_t size = sizeof(raw);
        const ssize_t n = ::recvfrom(socket, datagram_.data(), datagram_.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&raw), &size);
        if (n < 0) {
            if (errno == EINTR || errno == ECONNREFUSED) continue;  // a port-unreachable of an earlier send
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            Log("FD_READ - cSocket.RecvFrom(...) failed for ID=", id);
            CloseConnection(id, 0);
            return;
        }
        if (n == 0) continue;
        CVsInetAddress source(ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port));
        sink->OnPacket(id, source, std::vector<std::uint8_t>(datagram_.begin(), datagram_.begin() + n));
    }
}

void CVsConnectionServer::HandleListenEvent(Connection& listener, const MonitorEvent& event) {
    const std::uint32_t listenId = listener.id;
    if (event.event == kFdClose) {
        Log("ACCEPT - FD_CLOSE - ID=", listenId);
        CloseConnection(listenId, 0);
        return;
    }
    if (event.event != kFdAccept) return;
    CVsSocket socket(listener.socket);
    CVsSocket accepted;
    CVsInetAddress peer;
    if (!socket.Accept(accepted, peer)) {
        // Without a descriptor or memory the connection stays pending, and the listener stays readable.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            PauseListener(listener);
        return;
    }
    const auto sink = listener.sink;
    if (listener.rawAccept) {
        accepted.SetBlocking(true);
        sink->OnAccepted(0, listenId, peer, accepted.Handle());
        return;
    }
    const std::uint32_t newId = NewConnectionId();
    CVsConnectionMonitor* monitor = AddMonitor(newId, accepted.Handle(), MonitorState::Read);
    if (!monitor) {
        closer_->Queue(accepted.Handle(), 0);
        return;
    }
    STConnectionServerRequest record;
    record.connectionId = newId;
    record.sink = sink;
    Register(record, accepted.Handle(), monitor, false);
    sink->OnAccepted(newId, listenId, peer, CVsSocket::kNone);
}

void CVsConnectionServer::PauseListener(Connection& listener) {
    Log("ACCEPT - accept(...) failed, retried later - ID=", listener.id);
    // Watched for errors only, so that the pending connection no longer wakes the thread.
    ChangeMonitor(listener, MonitorState::Connected);
    pausedListeners_.push_back(
        {listener.id, listener.socket, std::chrono::steady_clock::now() + kAcceptRetry});
}

int CVsConnectionServer::IdleTimeout() const {
    if (pausedListeners_.empty()) return -1;
    const auto first = std::min_element(pausedListeners_.begin(), pausedListeners_.end(),
                                        [](const auto& a, const auto& b) { return a.until < b.until; });
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(first->until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void CVsConnectionServer::ResumeListeners() {
    if (pausedListeners_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(pausedListeners_, [&](const PausedListener& paused) {
        if (paused.until > now) return false;
        // A listener closed meanwhile is not found, or its id and socket now name another connection.
        const auto found = connections_.find(paused.id);
        if (found != connections_.end() && found->second->socket == paused.socket)
            ChangeMonitor(*found->second, MonitorState::Accept);
        return true;
    });
}

void CVsConnectionServer::Listen(std::uint32_t id, const CVsInetAddress& local,
                                 std::shared_ptr<IVsConnectionSink> sink, bool rawAccept) {
    if (!sink) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::Listen;
    r->connectionId = id;
    r->first = local;
    r->sink = std::move(sink);
    r->rawAccept = rawAccept;
    Post(std::move(r));
}

void CVsConnectionServer::Connect(std::uint32_t id, const CVsInetAddress& remote,
                                  std::shared_ptr<IVsConnectionSink> sink) {
    if (!sink) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::Connect;
    r->connectionId = id;
    r->first = remote;
    r->sink = std::move(sink);
    Post(std::move(r));
}

void CVsConnectionServer::WaitData(int socket, std::uint32_t id, std::shared_ptr<IVsConnectionSink> sink) {
    if (!sink) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::WaitData;
    r->connectionId = id;
    r->socket = socket;
    r->sink = std::move(sink);
    Post(std::move(r));
}

void CVsConnectionServer::Close(std::uint32_t id, std::uint32_t lingerMs) {
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::Close;
    r->connectionId = id;
    r->lingerMs = lingerMs;
    Post(std::move(r));
}

void CVsConnectionServer::WriteTo(std::uint32_t id, const CVsInetAddress& destination,
                                  std::vector<std::uint8_t> data) {
    if (data.empty()) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::WriteTo;
    r->connectionId = id;
    r->second = destination;
    r->data = std::move(data);
    Post(std::move(r));
}

void CVsConnectionServer::Write(std::uint32_t id, std::vector<std::uint8_t> data) {
    if (data.empty()) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::Write;
    r->connectionId = id;
    r->data = std::move(data);
    Post(std::move(r));
}

void CVsConnectionServer::Detach(std::uint32_t id) {
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::Detach;
    r->connectionId = id;
    Post(std::move(r));
}

void CVsConnectionServer::CheckSendReady(std::uint32_t id) {
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::CheckSendReady;
    r->connectionId = id;
    Post(std::move(r));
}

void CVsConnectionServer::ConnectPackets(std::uint32_t id, const CVsInetAddress& local,
                                         std::shared_ptr<IVsConnectionSink> sink,
                                         const CVsInetAddress& remote) {
    if (!sink) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::ConnectPackets;
    r->connectionId = id;
    r->first = local;
    r->second = remote;
    r->sink = std::move(sink);
    Post(std::move(r));
}

void CVsConnectionServer::ListenPackets(std::uint32_t id, const CVsInetAddress& local,
                                        std::shared_ptr<IVsConnectionSink> sink) {
    if (!sink) return;
    auto r = std::make_unique<STConnectionServerRequest>();
    r->type = ConnectionRequestType::ListenPackets;
    r->connectionId = id;
    r->first = local;
    r->sink = std::move(sink);
    Post(std::move(r));
}

}  // namespace ringwell
