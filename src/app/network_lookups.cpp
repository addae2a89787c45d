#include "app/network_lookups.h"

#include "net/name_resolution.h"
#include "net/socket.h"

namespace ringwell {

void SystemNetworkLookups::ResolveHost(std::string_view text, std::uint16_t defaultPort, AddressList& out) {
    // An empty text would name this machine; a setting that is empty names nothing.
    if (text.empty()) return;
    AddressList found;
    VsResolveHost(text, found, defaultPort, false);
    out.insert(out.end(), found.begin(), found.end());
}

void SystemNetworkLookups::ResolveSrv(std::string_view service, std::string_view domain,
                                      const AddressList& servers, AddressList& out) {
    AddressList found;
    if (VsResolveSrv(service, domain, servers, found, 0, kSrvWaitMs))
        out.insert(out.end(), found.begin(), found.end());
}

bool SystemNetworkLookups::AddSystemNameServers(AddressList& out) {
    AddressList found;
    if (!VsGetSystemNameServers(found)) return false;
    for (CVsInetAddress& server : found) {
        if (server.GetPort() == 0) server.SetPort(kDnsPort);
        out.push_back(server);
    }
    return true;
}

bool SystemNetworkLookups::GetLocalAddress(LocalAddressKind kind, std::uint16_t port, CVsInetAddress& out) {
    return VsGetLocalAddress(out, port, kind);
}

std::optional<CVsInetAddress> SystemNetworkLookups::GetRouteSource(const CVsInetAddress& server) {
    CVsSocket socket;
    std::optional<CVsInetAddress> own;
    if (socket.Create(true) && socket.Connect(server)) {
        CVsInetAddress bound;
        if (socket.GetSockName(bound) && !bound.IsEmpty()) own = bound;
    }
    socket.Close();
    return own;
}

}  // namespace ringwell
