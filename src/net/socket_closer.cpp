#include "net/socket_closer.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

namespace ringwell {

namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool NothingUnsent(int socket) {
    int unsent = 0;
    return ::ioctl(socket, SIOCOUTQ, &unsent) == 0 && unsent == 0;
}

}  // namespace

CVsSocketCloser::CVsSocketCloser() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

CVsSocketCloser::~CVsSocketCloser() {
    Stop();
    for (const auto& q : queue_) ::close(q.socket);
    for (const auto& l : lingering_) ::close(l.socket);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool CVsSocketCloser::Start() {
    if (wakeFd_ < 0 || thread_.joinable()) return false;
    {
        const std::lock_guard guard(lock_);
        stop_ = false;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CVsSocketCloser::Stop() {
    {
        const std::lock_guard guard(lock_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
}

void CVsSocketCloser::Wake() {
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void CVsSocketCloser::Queue(int socket, std::uint32_t lingerMs) {
    if (socket < 0) return;
    {
        const std::lock_guard guard(lock_);
        queue_.push_back({socket, lingerMs});
        ++open_;
    }
    Wake();
}

std::size_t CVsSocketCloser::Pending() const {
    const std::lock_guard guard(lock_);
    return open_;
}

void CVsSocketCloser::CloseOwned(int socket) {
    ::close(socket);
    const std::lock_guard guard(lock_);
    --open_;
}

void CVsSocketCloser::Take(const Queued& queued, std::int64_t now) {
    if (queued.lingerMs == 0 || NothingUnsent(queued.socket)) {
        CloseOwned(queued.socket);
        return;
    }
    // Our side is done; the peer's close, or the time, ends the wait.
    ::shutdown(queued.socket, SHUT_WR);
    lingering_.push_back({queued.socket, now + queued.lingerMs});
}

void CVsSocketCloser::Run() {
    std::vector<pollfd> fds;
    std::array<char, 4096> scratch{};
    for (;;) {
        std::vector<Queued> arrived;
        {
            const std::lock_guard guard(lock_);
            if (stop_) return;
            arrived.swap(queue_);
        }
        const std::int64_t now = NowMs();
        for (const auto& q : arrived) Take(q, now);
        // Sockets whose time is up are closed; the rest are waited for.
        std::erase_if(lingering_, [&](const Lingering& l) {
            if (l.deadline > now) return false;
            CloseOwned(l.socket);
            return true;
        });
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        std::int64_t nearest = -1;
        for (const auto& l : lingering_) {
            fds.push_back({l.socket, POLLIN, 0});
            nearest = nearest < 0 ? l.deadline : std::min(nearest, l.deadline);
        }
        const int timeout =
            nearest < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(nearest - now, 0, 0x7FFFFFFF));
        if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            while (::read(wakeFd_, &count, sizeof(count)) < 0 && errno == EINTR) {
            }
        }
        std::vector<int> finished;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            // Whatever the peer still sends is dropped; its close or an error ends the linger.
            ssize_t n = 0;
            do {
                n = ::recv(fds[i].fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
            } while (n > 0 || (n < 0 && errno == EINTR));
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)))
                finished.push_back(fds[i].fd);
        }
        std::erase_if(lingering_, [&](const Lingering& l) {
            if (std::find(finished.begin(), finished.end(), l.socket) == finished.end()) return false;
            CloseOwned(l.socket);
            return true;
        });
    }
}

}  // namespace ringwell
