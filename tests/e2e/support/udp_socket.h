// A UDP socket of the test's own, bound to an address inside its network namespace, from which it plays a
// stranger or a peer towards the phone; and the phone's resident memory, which such tests watch.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace ringwell::testing {

// Resident memory of a process, in KiB; -1 when it cannot be read.
inline long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

class UdpSocket {
  public:
    // Bound to the address and port; a receive buffer of the size, when given, so that a burst of answers
    // waits for the test to read it.
    UdpSocket(const char* address, std::uint16_t port, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in at = Address(address, port);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] bool Ready() const { return fd_ >= 0; }

    // True when the network took the datagram.
    bool SendTo(std::string_view data, const sockaddr_in& to) const {
        return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) >= 0;
    }
    // One datagram, or nothing within the wait.
    [[nodiscard]] std::optional<std::string> Receive(int waitMs) const {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) <= 0) return std::nullopt;
        char block[65536];
        const ssize_t got = ::recv(fd_, block, sizeof block, 0);
        if (got <= 0) return std::nullopt;
        return std::string(block, static_cast<std::size_t>(got));
    }

    static sockaddr_in Address(const char* address, std::uint16_t port) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &at.sin_addr);
        return at;
    }

  private:
    int fd_ = -1;
};

}  // namespace ringwell::testing
