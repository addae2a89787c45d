#include "net/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/diagnostics/error_context.h"

namespace ringwell {

namespace {

// The texts of socket failures, by message id.
struct SocketMessage {
    int id;
    const char* text;
};

constexpr std::array<SocketMessage, 17> kSocketMessages = {{
    {10, "Cannot create a TCP/IP socket."},
    {20, "Cannot create a UDP/IP socket."},
    {30, "Cannot bind to \"%s\"."},
    {40, "Cannot connect to \"%s\" with ip address of \"%s\"."},
    {50, "Cannot listen on \"%s\"."},
    {60, "Cannot accept on \"%s\"."},
    {70, "Cannot shutdown on \"%s\"."},
    {80, "Cannot close socket."},
    {90, "Cannot get socket option."},
    {100, "Cannot set socket option."},
    {110, "Cannot read on \"%s\"."},
    {120, "Cannot receive socket data on \"%s\"."},
    {130, "Cannot send socket data."},
    {140, "Cannot send socket data to \"%s\"."},
    {150, "Cannot obtain local IP address."},
    {160, "Cannot obtain remote IP address."},
    {170, "Cannot set socket to blocking or non-blocking."},
}};

constexpr std::uint32_t kSocketErrorLevel = 6;

const char* MessageText(int id) {
    for (const auto& m : kSocketMessages)
        if (m.id == id) return m.text;
    return "";
}

std::mutex& StartupLock() {
    static std::mutex lock;
    return lock;
}
int startupCount = 0;

}  // namespace

std::uint32_t VsGetLastSocketError() {
    const std::uint32_t code = VsGetLastErrorCode();
    if ((code & 0x07FF0000U) == 0x03000000U) return code & 0xFFFFU;
    return 0;
}

bool VsSocketStartup() {
    const std::lock_guard lock(StartupLock());
    ++startupCount;
    return true;
}

void VsSocketCleanup() {
    const std::lock_guard lock(StartupLock());
    --startupCount;
}

bool CVsSocket::Report(int id, int error, std::string_view first, std::string_view second) {
    CVsString text;
    const std::string a(first);
    const std::string b(second);
    std::string format = MessageText(id);
    // The texts hold at most two "%s"; fill them without handing outside text to a format string.
    std::string out;
    int filled = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += filled++ == 0 ? a : b;
            ++i;
        } else {
            out += format[i];
        }
    }
    VsReportError(true, kSocketErrorBase | static_cast<std::uint32_t>(error & 0xFFFF), out,
                  kSocketErrorLevel);
    errno = error;
    return false;
}

bool CVsSocket::ReportWithLocal(int id, int error) {
    CVsInetAddress local;
    sockaddr_in raw{};
    socklen_t length = sizeof(raw);
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&raw), &length) == 0)
        local.SetAddress(ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port));
    return Report(id, error, local.ToNumericString(true).view());
}

bool CVsSocket::Create(bool datagram) {
    Close();
    const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) return Report(datagram ? 20 : 10, errno);
    handle_ = fd;
    return true;
}

bool CVsSocket::Bind(const CVsInetAddress& address) {
    if (::bind(handle_, address.SocketAddress(), CVsInetAddress::kSocketAddressLength) != 0)
        return Report(30, errno, address.ToNumericString(true).view());
    return true;
}

bool CVsSocket::Connect(const CVsInetAddress& address) {
    int result = 0;
    do {
        result = ::connect(handle_, address.SocketAddress(), CVsInetAddress::kSocketAddressLength);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        if (error == EINPROGRESS) {
            errno = error;
            return false;
        }
        return Report(40, error, address.ToString(true).view(), address.ToNumericString(true).view());
    }
    return true;
}

bool CVsSocket::Listen(int backlog) {
    if (::listen(handle_, backlog) != 0) return ReportWithLocal(50, errno);
    return true;
}

bool CVsSocket::Accept(CVsSocket& accepted, CVsInetAddress& peer) {
    sockaddr_in raw{};
    socklen_t length = sizeof(raw);
    int fd = -1;
    do {
        fd = ::accept4(handle_, reinterpret_cast<sockaddr*>(&raw), &length, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ReportWithLocal(60, errno);
    accepted.Attach(fd);
    peer.Clear();
    peer.SetAddress(ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port));
    return true;
}

bool CVsSocket::Shutdown(int how) {
    if (::shutdown(handle_, how) != 0) return ReportWithLocal(70, errno);
    return true;
}

bool CVsSocket::Close() {
    if (handle_ == kNone) return true;
    // Linux frees the descriptor even when close reports an error, so it must not be closed twice.
    const int result = ::close(handle_);
    const int error = errno;
    handle_ = kNone;
    if (result != 0 && error != EINTR) return Report(80, error);
    return true;
}

bool CVsSocket::GetOption(int level, int option, void* buffer, socklen_t length) {
    socklen_t size = length;
    if (::getsockopt(handle_, level, option, buffer, &size) != 0) return Report(90, errno);
    return true;
}

bool CVsSocket::GetOptionInt(int level, int option, int& value) {
    return GetOption(level, option, &value, sizeof(value));
}

bool CVsSocket::SetOption(int level, int option, const void* value, socklen_t length) {
    if (::setsockopt(handle_, level, option, value, length) != 0) return Report(90, errno);
    return true;
}

bool CVsSocket::SetOptionInt(int level, int option, int value) {
    return SetOption(level, option, &value, sizeof(value));
}

bool CVsSocket::SetLinger(bool on, std::uint16_t seconds) {
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = on ? seconds : 0;
    return SetOption(SOL_SOCKET, SO_LINGER, &value, sizeof(value));
}

bool CVsSocket::SetBlocking(bool blocking) {
    if (handle_ == kNone) return false;
    int nonBlocking = blocking ? 0 : 1;
    if (::ioctl(handle_, FIONBIO, &nonBlocking) != 0) return Report(170, errno);
    return true;
}

bool CVsSocket::Recv(void* buffer, std::size_t length, std::size_t& count, int flags) {
    count = 0;
    if (buffer == nullptr) return false;
    ssize_t n = 0;
    do {
        n = ::recv(handle_, buffer, length, flags);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return ReportWithLocal(110, errno);
    count = static_cast<std::size_t>(n);
    return true;
}

bool CVsSocket::RecvAll(void* buffer, std::size_t length, std::size_t& count, int flags) {
    count = 0;
    if (buffer == nullptr) return false;
    while (count < length) {
        std::size_t got = 0;
        if (!Recv(static_cast<std::uint8_t*>(buffer) + count, length - count, got, flags)) return false;
        if (got == 0) break;
        count += got;
    }
    return true;
}

bool CVsSocket::RecvFrom(void* buffer, std::size_t length, std::size_t& count, CVsInetAddress& source,
                         int flags) {
    count = 0;
    sockaddr_in raw{};
    socklen_t size = sizeof(raw);
    ssize_t n = 0;
    do {
        n = ::recvfrom(handle_, buffer, length, flags, reinterpret_cast<sockaddr*>(&raw), &size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // Linux reports an earlier datagram's port-unreachable as ECONNREFUSED on the next call.
        if (errno == ECONNREFUSED || errno == ECONNRESET) return true;
        return ReportWithLocal(110, errno);
    }
    source.Clear();
    source.SetAddress(ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port));
    count = static_cast<std::size_t>(n);
    return true;
}

bool CVsSocket::Send(const void* buffer, std::size_t length, std::size_t& count, int flags) {
    count = 0;
    ssize_t n = 0;
    do {
        n = ::send(handle_, buffer, length, flags | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        return Report(130, errno);
    }
    count = static_cast<std::size_t>(n);
    return true;
}

bool CVsSocket::SendAll(const void* buffer, std::size_t length, int flags) {
    std::size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(handle_, static_cast<const std::uint8_t*>(buffer) + sent, length - sent,
                                 flags | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOBUFS) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                continue;
            }
            return Report(130, errno);
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool CVsSocket::SendTo(const void* buffer, std::size_t length, const CVsInetAddress& destination, int flags) {
    ssize_t n = 0;
    do {
        n = ::sendto(handle_, buffer, length, flags | MSG_NOSIGNAL, destination.SocketAddress(),
                     CVsInetAddress::kSocketAddressLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == ECONNREFUSED || errno == ECONNRESET) return true;
        return Report(140, errno, destination.ToNumericString(true).view());
    }
    if (static_cast<std::size_t>(n) < length)
        return Report(140, EMSGSIZE, destination.ToNumericString(true).view());
    return true;
}

bool CVsSocket::GetSockName(CVsInetAddress& address) {
    sockaddr_in raw{};
    socklen_t length = sizeof(raw);
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&raw), &length) != 0) return Report(150, errno);
    address.Clear();
    address.SetAddress(ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port));
    return true;
}

bool CVsSocket::GetPeerName(CVsInetAddress& address) {
    sockaddr_in raw{};
    socklen_t length = sizeof(raw);
    if (::getpeername(handle_, reinterpret_cast<sockaddr*>(&raw), &length) != 0) return Report(160, errno);
    address.Clear();
    address.SetAddress(ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port));
    return true;
}

bool CVsSocket::IsDatagram() {
    int type = 0;
    return GetOptionInt(SOL_SOCKET, SO_TYPE, type) && type == SOCK_DGRAM;
}

bool CVsSocket::IsStream() {
    int type = 0;
    return GetOptionInt(SOL_SOCKET, SO_TYPE, type) && type == SOCK_STREAM;
}

bool CVsSocket::IsListening() {
    int listening = 0;
    return GetOptionInt(SOL_SOCKET, SO_ACCEPTCONN, listening) && listening != 0;
}

int CVsSocket::GetMaxMessageSize() {
    // Linux has no per-socket message size option; a datagram's largest IPv4 payload is what it allows.
    if (IsDatagram()) return 65507;
    return 1500;
}

int CVsSocket::TakePendingError() {
    int error = 0;
    socklen_t size = sizeof(error);
    if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

bool CVsSocket::OpenUdp(const CVsInetAddress& local) {
    if (Create(true) && Bind(local)) return true;
    Close();
    return false;
}

bool CVsSocket::OpenMulticast(const CVsInetAddress& group) {
    if (!Create(true)) return false;
    CVsInetAddress any(0, group.GetPort());
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group.GetAddress());
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    if (SetOptionInt(SOL_SOCKET, SO_REUSEADDR, 1) && Bind(any) &&
        SetOption(IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)))
        return true;
    Close();
    return false;
}

bool CVsSocket::OpenListener(const CVsInetAddress& local) {
    // A listener bound again right after a restart must not wait out the old connections' TIME_WAIT.
    if (Create(false) && SetOptionInt(SOL_SOCKET, SO_REUSEADDR, 1) && Bind(local) && Listen(5)) return true;
    Close();
    return false;
}

bool CVsSocket::OpenConnected(const CVsInetAddress& remote) {
    if (Create(false) && Connect(remote)) return true;
    Close();
    return false;
}

bool CVsSocket::ConnectTo(std::string_view host, std::uint16_t port) {
    CVsInetAddress remote;
    if (!remote.Resolve(host, port)) return false;
    if (port != 0) remote.SetPort(port);
    return OpenConnected(remote);
}

int CVsSocket::WaitReadable(std::uint32_t milliseconds) {
    pollfd entry{handle_, POLLIN, 0};
    const int timeout = milliseconds == 0xFFFFFFFFU
                            ? -1
                            : static_cast<int>(std::min<std::uint32_t>(milliseconds, 0x7FFFFFFF));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
    for (;;) {
        int wait = timeout;
        if (timeout >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        const int result = ::poll(&entry, 1, wait);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return -1;
        if (result == 0) return 0;
        if (entry.revents & POLLNVAL) return -1;
        return 1;
    }
}

}  // namespace ringwell
