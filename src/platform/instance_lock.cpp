#include "platform/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace ringwell::platform {
namespace {

constexpr const char* kSocketName = "instance.sock";
// A peer that connects and then says nothing holds the listener up no longer than this.
constexpr int kPeerTimeoutMs = 1000;
constexpr auto kRetryStep = std::chrono::milliseconds(50);

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { Reset(); }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    [[nodiscard]] int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

std::optional<sockaddr_un> SocketAddress(const std::filesystem::path& folder) {
    const std::string path = (folder / kSocketName).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// The other end must run as this user: the socket lives in a private folder, but a folder can be shared
// by mistake, and what arrives here steers the phone.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) return false;
    return peer.uid == ::geteuid();
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Reads to the end, a zero byte or one byte past the bound; nothing when the peer sent too much or stalled.
std::optional<std::string> ReadBounded(int fd) {
    std::string bytes;
    char block[512];
    for (;;) {
        if (!WaitReadable(fd, kPeerTimeoutMs)) return std::nullopt;
        const ssize_t got = ::recv(fd, block, sizeof block, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        const std::string_view piece(block, static_cast<std::size_t>(got));
        const auto end = piece.find('\0');
        bytes.append(piece.substr(0, end));
        if (bytes.size() > kMaxForwardedBytes) return std::nullopt;
        if (end != std::string_view::npos) break;
    }
    return bytes;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace

struct InstanceLock::Listener {
    Descriptor socket;
    Descriptor wake;
    std::filesystem::path path;
    std::thread thread;

    void Run(const ReceiveHandler& handler) const {
        pollfd entries[2] = {{socket.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        for (;;) {
            entries[0].revents = entries[1].revents = 0;
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (entries[1].revents != 0) return;
            if ((entries[0].revents & POLLIN) == 0) continue;
            Descriptor peer(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer || !PeerIsThisUser(peer.get())) continue;
            if (auto bytes = ReadBounded(peer.get())) handler(std::move(*bytes));
            // Closing tells the sender that its text has been taken.
        }
    }
};

bool InstanceLock::IsBareFileName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/') return false;
    }
    return true;
}

std::optional<InstanceLock> InstanceLock::Acquire(const std::filesystem::path& folder,
                                                  std::string_view lockName, std::error_code* error) {
    const auto fail = [error](int code) {
        if (error != nullptr) *error = std::error_code(code, std::generic_category());
        return std::nullopt;
    };
    if (!IsBareFileName(lockName)) return fail(EINVAL);
    const auto path = folder / std::string(lockName);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    if (error != nullptr) error->clear();
    return InstanceLock(folder, fd);
}

bool InstanceLock::SendToRunning(const std::filesystem::path& folder, std::string_view bytes,
                                 std::chrono::milliseconds patience) {
    if (bytes.size() > kMaxForwardedBytes) return false;
    const auto address = SocketAddress(folder);
    if (!address) return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd) return false;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            if (!PeerIsThisUser(fd.get())) return false;
            std::string message(bytes);
            message.push_back('\0');
            if (!SendAll(fd.get(), message)) return false;
            ::shutdown(fd.get(), SHUT_WR);
            // The running phone closes once it has read the text.
            char ignored[16];
            while (WaitReadable(fd.get(), kPeerTimeoutMs) &&
                   ::recv(fd.get(), ignored, sizeof ignored, 0) > 0) {
            }
            return true;
        }
        // The running phone may hold the lock and not listen yet.
        if ((errno != ENOENT && errno != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kRetryStep);
    }
}

InstanceLock::InstanceLock(std::filesystem::path folder, int lockFd)
    : folder_(std::move(folder)), lockFd_(lockFd) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : folder_(std::move(other.folder_)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      listener_(std::move(other.listener_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        StopListening();
        if (lockFd_ >= 0) ::close(lockFd_);
        folder_ = std::move(other.folder_);
        lockFd_ = std::exchange(other.lockFd_, -1);
        listener_ = std::move(other.listener_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    StopListening();
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool InstanceLock::Listen(ReceiveHandler handler) {
    if (listener_ || lockFd_ < 0) return false;
    const auto address = SocketAddress(folder_);
    if (!address) return false;
    auto listener = std::make_unique<Listener>();
    listener->path = folder_ / kSocketName;
    // We hold the lock, so a socket left there belongs to a phone that has ended.
    ::unlink(listener->path.c_str());
    listener->socket = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    listener->wake = Descriptor(::eventfd(0, EFD_CLOEXEC));
    if (!listener->socket || !listener->wake) return false;
    // The folder admits nobody else; the socket's own mode says so as well.
    const bool bound =
        ::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    if (!bound || ::chmod(listener->path.c_str(), 0600) != 0 || ::listen(listener->socket.get(), 8) != 0) {
        ::unlink(listener->path.c_str());
        return false;
    }
    Listener* raw = listener.get();
    listener->thread = std::thread([raw, handler = std::move(handler)] { raw->Run(handler); });
    listener_ = std::move(listener);
    return true;
}

void InstanceLock::StopListening() {
    if (!listener_) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(listener_->wake.get(), &one, sizeof one);
    if (listener_->thread.joinable()) listener_->thread.join();
    ::unlink(listener_->path.c_str());
    listener_.reset();
}

}  // namespace ringwell::platform
