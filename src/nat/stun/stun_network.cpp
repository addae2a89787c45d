#include "nat/stun/stun_network.h"

#include "nat/stun/stun_settings.h"
#include "net/local_host.h"
#include "net/name_resolution.h"

namespace ringwell {
namespace {

constexpr std::string_view kStunService = "_stun._udp.";

}  // namespace

AddressList LookupStunServer(const CVsString& name, const AddressList& nameServers) {
    AddressList found;
    if (name.IsEmpty()) return found;
    const HostPortText parts = SplitHostPort(name.view());
    // A numeric address needs no name server at all.
    if (const auto numeric = ParseDottedAddress(parts.host)) {
        const auto port =
            parts.portText.empty() ? std::optional<std::uint16_t>(kStunPort) : ParsePort(parts.portText);
        if (port && *numeric != 0) found.emplace_back(*numeric, *port);
        return found;
    }
    if (!nameServers.empty())
        VsResolveSrv(kStunService, name.view(), nameServers, found, 0, kDnsWaitPerTryMs);
    if (found.empty()) VsResolveHost(name.view(), found, kStunPort, false);
    return found;
}

AddressList LookupStunServers(const StunServerNames& names, const AddressList& nameServers) {
    AddressList servers =
        LookupStunServer(names.primary.IsEmpty() ? names.defaultHost : names.primary, nameServers);
    const AddressList secondary = LookupStunServer(names.secondary, nameServers);
    servers.insert(servers.end(), secondary.begin(), secondary.end());
    return servers;
}

AddressList SystemStunNetwork::LookupServers(const StunServerNames& names) {
    AddressList nameServers;
    VsGetSystemNameServers(nameServers);
    return LookupStunServers(names, nameServers);
}

AddressList SystemStunNetwork::OwnHostAddresses() { return VsGetInterfaceAddresses(); }

}  // namespace ringwell
