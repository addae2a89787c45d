#include "components/address_change_monitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ringwell {

namespace {

// True when the datagram holds a report of an address added or removed. Each header is copied out before
// it is read, so the walk never depends on how the buffer happens to be aligned.
bool HoldsAddressChange(const std::uint8_t* data, std::size_t length) {
    std::size_t at = 0;
    while (length - at >= sizeof(nlmsghdr)) {
        nlmsghdr header{};
        std::memcpy(&header, data + at, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > length - at) return false;
        if (header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR) return true;
        at += NLMSG_ALIGN(header.nlmsg_len);
        if (at > length) return false;
    }
    return false;
}

}  // namespace

AddressChangeMonitor::AddressChangeMonitor() {
    netlink_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (netlink_ >= 0) {
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        // The phone speaks IPv4 alone. IPv6 addresses come and go without touching it: link-local ones
        // settle a moment after a link comes up, and temporary ones are replaced every few hours; each
        // would set off a new look at the network, and a tunnel in use would be opened anew mid-call.
        local.nl_groups = RTMGRP_IPV4_IFADDR;
        if (::bind(netlink_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(netlink_);
            netlink_ = -1;
        }
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

AddressChangeMonitor::~AddressChangeMonitor() {
    if (netlink_ >= 0) ::close(netlink_);
    if (wake_ >= 0) ::close(wake_);
}

bool AddressChangeMonitor::IsOpen() const { return netlink_ >= 0 && wake_ >= 0; }

AddressChangeMonitor::Event AddressChangeMonitor::Wait() {
    if (!IsOpen()) return Event::Failed;
    for (;;) {
        std::array<pollfd, 2> watched{{{netlink_, POLLIN, 0}, {wake_, POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return Event::Failed;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
            return Event::Woken;
        }
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Event::Failed;
        if ((watched[0].revents & POLLIN) == 0) continue;

        bool changed = false;
        alignas(nlmsghdr) std::array<std::uint8_t, 8192> buffer{};
        for (;;) {
            const ssize_t n = ::recv(netlink_, buffer.data(), buffer.size(), 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                // The kernel dropped reports because we were slow: addresses did change.
                if (errno == ENOBUFS) {
                    changed = true;
                    continue;
                }
                return Event::Failed;
            }
            if (n == 0) break;
            if (HoldsAddressChange(buffer.data(), static_cast<std::size_t>(n))) changed = true;
        }
        if (changed) return Event::AddressChanged;
    }
}

void AddressChangeMonitor::Wake() {
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
}

}  // namespace ringwell
