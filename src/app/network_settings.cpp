#include "app/network_settings.h"

#include <algorithm>

#include "app/server_hosts.h"
#include "net/name_resolution.h"

namespace ringwell {
namespace {

void AddNameServers(INetworkLookups& lookups, const CVsString& name, AddressList& candidates) {
    if (!name.IsEmpty()) lookups.ResolveHost(name.view(), kDnsPort, candidates);
}

// The setting's address text, resolved; the default port where the text names none.
CVsInetAddress SettingAddress(const ISettingsReader& settings, INetworkLookups& lookups,
                              std::string_view key) {
    const CVsString text = settings.GetSetting(key, "0.0.0.0");
    AddressList found;
    lookups.ResolveHost(text.view(), 0, found);
    return found.empty() ? CVsInetAddress() : found.front();
}

}  // namespace

void ApplyPortSetting(const ISettingsReader& settings, std::string_view key, CVsInetAddress& address,
                      std::uint16_t defaultPort) {
    const std::uint32_t value = static_cast<std::uint32_t>(settings.GetSettingInt(key, 0));
    if (value != 0) {
        address.SetPort(static_cast<std::uint16_t>(value & 0xFFFFU));
    } else if (address.GetPort() == 0) {
        address.SetPort(defaultPort);
    }
}

NetworkSettings ComputeNetworkSettings(const ISettingsReader& settings, INetworkLookups& lookups,
                                       const CVsInetAddress& currentNatFirewall) {
    NetworkSettings result;

    const CVsString primary = settings.GetSetting("DNS:PrimaryDNSServer", "");
    const CVsString secondary = settings.GetSetting("DNS:SecondaryDNSServer", "");
    const CVsString provider = settings.GetSetting("DNS:ProviderDNSServer", "");
    AddressList candidates;
    AddNameServers(lookups, primary, candidates);
    AddNameServers(lookups, secondary, candidates);
    lookups.AddSystemNameServers(candidates);
    AddNameServers(lookups, provider, candidates);
    for (const CVsInetAddress& candidate : candidates) {
        if (candidate.IsEmpty()) continue;
        const bool known =
            std::any_of(result.dnsServers.begin(), result.dnsServers.end(),
                        [&](const CVsInetAddress& server) { return server.Equals(candidate); });
        if (!known) result.dnsServers.push_back(candidate);
    }

    CVsInetAddress working;
    result.natFirewall = currentNatFirewall;
    if (static_cast<std::uint32_t>(settings.GetSettingInt("hosts:AutoDetectNetworkSettings", 1)) == 0) {
        working = SettingAddress(settings, lookups, "hosts:ListenSIPAddress");
        result.rtpListen = SettingAddress(settings, lookups, "hosts:ListenRTTPAddress");
        result.natFirewall = SettingAddress(settings, lookups, "hosts:NATFirewallAddress");
        if (result.natFirewall.IsEmpty()) result.natFirewall = currentNatFirewall;
    }
    ApplyPortSetting(settings, "hosts:ListenSIPPort", working, kDefaultSipListenPort);
    ApplyPortSetting(settings, "hosts:ListenRTTPBasePort", result.rtpListen, kDefaultRtpBasePort);

    if (working.IsEmpty()) {
        const std::uint16_t port = working.GetPort();
        if (!lookups.GetLocalAddress(LocalAddressKind::Public, port, working))
            lookups.GetLocalAddress(LocalAddressKind::Private, port, working);
        if (working.IsEmpty()) working.SetPort(port);
    }
    // Every 127/8 address is this machine's loopback, never one that a peer could reach.
    if (!working.IsEmpty() && !working.IsLoopback()) result.sipListen = working;
    if (result.sipListen.GetPort() == 0)
        result.sipListen.SetPort(working.GetPort() != 0 ? working.GetPort() : kDefaultSipListenPort);

    if (result.sipListen.IsEmpty() || result.sipListen.IsLoopback()) {
        AddressList servers;
        ResolveServerHosts(settings, lookups, result.dnsServers, servers);
        for (const CVsInetAddress& server : servers) {
            if (const auto own = lookups.GetRouteSource(server); own && !own->IsEmpty()) {
                result.sipListen.SetAddress(own->GetAddress());
                break;
            }
        }
    }

    if (result.rtpListen.IsEmpty()) result.rtpListen.SetAddress(result.sipListen.GetAddress());
    if (result.natFirewall.IsEmpty()) result.natFirewall.SetAddress(result.sipListen.GetAddress());
    return result;
}

}  // namespace ringwell
