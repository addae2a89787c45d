// What the phone knows of its own host: its name, and one of its own IPv4 addresses of a wanted kind.
#pragma once

#include <cstdint>

#include "core/text/vs_string.h"
#include "net/inet_address.h"

namespace ringwell {

enum class LocalAddressKind { Public, Private };

// "0.0.0.0" when the name cannot be had.
CVsString VsGetLocalHostName();

// The IPv4 addresses of the interfaces that are up, in the system's order.
AddressList VsGetInterfaceAddresses();

// Picks from a host's addresses: the first candidate of the kind (private ranges for Private, anything
// public-looking for Public), skipping empty and link-local ones. For Private the first loopback address
// is the fallback. `several` tells whether more than one candidate was seen.
bool VsChooseLocalAddress(const AddressList& addresses, CVsInetAddress& out, std::uint16_t port,
                          LocalAddressKind kind, bool* several = nullptr);

bool VsGetLocalAddress(CVsInetAddress& out, std::uint16_t port, LocalAddressKind kind,
                       bool* several = nullptr);
inline bool VsGetLocalPublicAddress(CVsInetAddress& out, std::uint16_t port, bool* several = nullptr) {
    return VsGetLocalAddress(out, port, LocalAddressKind::Public, several);
}
inline bool VsGetLocalPrivateAddress(CVsInetAddress& out, std::uint16_t port, bool* several = nullptr) {
    return VsGetLocalAddress(out, port, LocalAddressKind::Private, several);
}

}  // namespace ringwell
