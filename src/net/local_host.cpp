#include "net/local_host.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "net/name_resolution.h"

namespace ringwell {

CVsString VsGetLocalHostName() {
    for (std::size_t size = 256; size <= 65535; size += 256) {
        std::vector<char> buffer(size, '\0');
        if (::gethostname(buffer.data(), size - 1) == 0) return CVsString(buffer.data());
        if (errno != ENAMETOOLONG && errno != EINVAL) break;
    }
    return CVsString("0.0.0.0");
}

AddressList VsGetInterfaceAddresses() {
    AddressList out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        sockaddr_in raw{};
        std::memcpy(&raw, entry->ifa_addr, sizeof(raw));
        out.emplace_back(ntohl(raw.sin_addr.s_addr), std::uint16_t{0});
    }
    ::freeifaddrs(list);
    return out;
}

bool VsChooseLocalAddress(const AddressList& addresses, CVsInetAddress& out, std::uint16_t port,
                          LocalAddressKind kind, bool* several) {
    if (several) *several = false;
    out.Clear();
    bool loopbackSeen = false;
    bool chosen = false;
    for (const auto& address : addresses) {
        if (address.IsEmpty()) continue;
        if (address.IsLoopback()) {
            if (!loopbackSeen && kind == LocalAddressKind::Private && !chosen) out = address;
            loopbackSeen = true;
            continue;
        }
        if (address.IsLinkLocal()) continue;
        const bool candidate = (kind == LocalAddressKind::Private) == address.IsPrivate();
        if (!candidate) continue;
        if (chosen) {
            if (several) *several = true;
            continue;
        }
        out = address;
        chosen = true;
    }
    if (!out.IsEmpty() && port != 0) out.SetPort(port);
    return !out.IsEmpty();
}

bool VsGetLocalAddress(CVsInetAddress& out, std::uint16_t port, LocalAddressKind kind, bool* several) {
    AddressList addresses;
    VsResolveHost("", addresses, port, false);
    return VsChooseLocalAddress(addresses, out, port, kind, several);
}

}  // namespace ringwell
