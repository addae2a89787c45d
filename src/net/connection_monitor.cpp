#include "net/connection_monitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "net/socket.h"

namespace ringwell {

CVsConnectionMonitor::CVsConnectionMonitor(ReportFunction report) : report_(std::move(report)) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CVsConnectionMonitor::CVsConnectionMonitor() : inline_(true) {}

CVsConnectionMonitor::~CVsConnectionMonitor() {
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool CVsConnectionMonitor::Start() {
    if (inline_) return true;
    if (wakeFd_ < 0) return false;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CVsConnectionMonitor::Stop() {
    {
        const std::lock_guard guard(lock_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
}

void CVsConnectionMonitor::Wake() {
    if (inline_) return;  // its thread applies every change before it polls again
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void CVsConnectionMonitor::DrainWake() {
    std::uint64_t count = 0;
    while (::read(wakeFd_, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

void CVsConnectionMonitor::Push(PendingChange change) {
    {
        const std::lock_guard guard(lock_);
        pending_.push_back(change);
        ++requested_;
    }
    Wake();
}

void CVsConnectionMonitor::Add(std::uint32_t connectionId, int socket, MonitorState state) {
    ++assigned_;
    Push({PendingChange::Kind::Add, {connectionId, socket, state}});
}

void CVsConnectionMonitor::Change(std::uint32_t connectionId, MonitorState state) {
    Push({PendingChange::Kind::Change, {connectionId, -1, state}});
}

void CVsConnectionMonitor::Remove(std::uint32_t connectionId) {
    if (assigned_ > 0) --assigned_;
    Push({PendingChange::Kind::Remove, {connectionId, -1, MonitorState::Read}});
}

void CVsConnectionMonitor::RemoveAndWait(std::uint32_t connectionId) {
    Remove(connectionId);
    if (inline_) {
        // Called on the thread that polls, so the socket is in no poll now.
        const std::lock_guard guard(lock_);
        ApplyPending();
        return;
    }
    std::unique_lock guard(lock_);
    const std::uint64_t target = requested_;
    appliedSignal_.wait(guard, [&] { return applied_ >= target || stop_ || !thread_.joinable(); });
}

void CVsConnectionMonitor::Continue() {
    if (inline_) return;
    {
        const std::lock_guard guard(lock_);
        awaiting_ = false;
    }
    Wake();
}

void CVsConnectionMonitor::ApplyPending() {
    for (const auto& change : pending_) {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.id == change.entry.id; });
        switch (change.kind) {
            case PendingChange::Kind::Add:
                if (found != entries_.end())
                    *found = change.entry;
                else
                    entries_.push_back(change.entry);
                break;
            case PendingChange::Kind::Change:
                if (found != entries_.end()) found->state = change.entry.state;
                break;
            case PendingChange::Kind::Remove:
                if (found != entries_.end()) entries_.erase(found);
                break;
        }
    }
    pending_.clear();
    applied_ = requested_;
    appliedSignal_.notify_all();
}

void CVsConnectionMonitor::AppendPollSet(std::vector<pollfd>& fds) const {
    for (const auto& e : entries_) {
        short events = 0;
        switch (e.state) {
            case MonitorState::Read:
            case MonitorState::Accept:
                events = POLLIN;
                break;
            case MonitorState::ReadWrite:
                events = POLLIN | POLLOUT;
                break;
            case MonitorState::Connect:
                events = POLLOUT;
                break;
            case MonitorState::Connected:
                break;
        }
        fds.push_back({e.socket, events, 0});
    }
}

std::vector<MonitorEvent> CVsConnectionMonitor::Collect(const pollfd* entryFds) {
    std::vector<MonitorEvent> batch;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const short revents = entryFds[i].revents;
        if (revents == 0) continue;
        Entry& e = entries_[i];
        MonitorEvent event{e.id, e.socket, 0, e.state == MonitorState::Accept};
        const bool failed = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        switch (e.state) {
            case MonitorState::Read:
            case MonitorState::ReadWrite:
                if (revents & POLLNVAL) {
                    event.event = kFdClose;
                    break;
                }
                // An error or the peer's close is read like data: the read then tells what happened.
                if (revents & (POLLIN | POLLERR | POLLHUP)) batch.push_back({e.id, e.socket, kFdRead, false});
                if (e.state == MonitorState::ReadWrite && (revents & POLLOUT)) {
                    e.state = MonitorState::Read;
                    event.event = kFdWrite;
                }
                break;
            case MonitorState::Accept:
                event.event = (revents & POLLIN) ? kFdAccept : kFdClose;
                break;
            case MonitorState::Connect: {
                // A failed connect shows as writable too: its outcome is in SO_ERROR.
                CVsSocket socket(e.socket);
                const int error = socket.TakePendingError();
                if (error == 0 && (revents & POLLOUT) && !(revents & (POLLHUP | POLLNVAL))) {
                    e.state = MonitorState::Connected;
                    event.event = kFdConnect;
                } else {
                    event.event = kFdClose;
                }
                break;
            }
            case MonitorState::Connected:
                if (failed) event.event = kFdClose;
                break;
        }
        if (event.event != 0) batch.push_back(event);
    }
    return batch;
}

std::vector<MonitorEvent> CVsConnectionMonitor::PollInline(int waitFd, int timeout, bool& waitFdReady) {
    {
        const std::lock_guard guard(lock_);
        ApplyPending();
    }
    std::vector<pollfd> fds;
    fds.push_back({waitFd, POLLIN, 0});
    AppendPollSet(fds);
    waitFdReady = false;
    if (::poll(fds.data(), fds.size(), timeout) <= 0) return {};
    waitFdReady = (fds[0].revents & POLLIN) != 0;
    return Collect(fds.data() + 1);
}

void CVsConnectionMonitor::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        bool awaiting = false;
        {
            const std::lock_guard guard(lock_);
            ApplyPending();
            if (stop_) return;
            awaiting = awaiting_;
        }
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        // While the server works through our last batch, the sockets stay unwatched: their readiness
        // would only be reported again.
        if (!awaiting) AppendPollSet(fds);
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) continue;  // EINTR; any other failure leaves nothing ready either
        if (fds[0].revents & POLLIN) DrainWake();
        if (awaiting) continue;
        std::vector<MonitorEvent> batch = Collect(fds.data() + 1);
        if (batch.empty()) continue;
        {
            const std::lock_guard guard(lock_);
            awaiting_ = true;
        }
        report_(*this, std::move(batch));
    }
}

}  // namespace ringwell
