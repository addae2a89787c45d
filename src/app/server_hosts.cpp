#include "app/server_hosts.h"

#include <string>

namespace ringwell {
namespace {

std::string AccountKey(std::string_view key, int account) {
    std::string name(key);
    if (account > 0) name += std::to_string(account);
    return name;
}

}  // namespace

void ResolveServerHosts(const ISettingsReader& settings, INetworkLookups& lookups,
                        const AddressList& nameServers, AddressList& result) {
    result.clear();
    const CVsString discovery = settings.GetSetting("STUN:DiscoverLocalIPServer", "");
    const CVsString burrow = settings.GetSetting("burrow:BurrowHost", "");
    // The Veilcrypt server is found under the Burrow host's name.
    const CVsString veilcrypt = settings.GetSetting("burrow:BurrowHost", "");

    for (int account = 0; account < kResolvedAccounts; ++account) {
        const CVsString proxy = settings.GetSetting(AccountKey("general:ProxyServer", account), "");
        // The look-up's own outbound proxy, which also names the domain of an account without a proxy
        // host; without it, the account's outbound proxy and its domain, as its address says.
        const CVsString lookupOutbound =
            settings.GetSetting(AccountKey(kLookupOutboundProxyKey, account), "");
        const CVsString outbound =
            !lookupOutbound.IsEmpty()
                ? lookupOutbound
                : settings.GetSetting(AccountKey("general:OutboundSIPProxy", account), "");
        const CVsString domain = settings.GetSetting(AccountKey("general:Domain", account), "");

        if (!proxy.IsEmpty()) {
            lookups.ResolveHost(proxy.view(), kSipDefaultPort, result);
        } else if (!lookupOutbound.IsEmpty()) {
            lookups.ResolveSrv(kSipSrvService, lookupOutbound.view(), nameServers, result);
        } else if (!domain.IsEmpty()) {
            const std::size_t before = result.size();
            lookups.ResolveSrv(kSipSrvService, domain.view(), nameServers, result);
            if (result.size() == before) lookups.ResolveHost(domain.view(), kSipDefaultPort, result);
        }

        if (!outbound.IsEmpty()) {
            lookups.ResolveHost(outbound.view(), kSipDefaultPort, result);
        } else if (!domain.IsEmpty()) {
            lookups.ResolveSrv(kOutboundSipSrvService, domain.view(), nameServers, result);
        }
    }

    if (!burrow.IsEmpty()) {
        const std::size_t before = result.size();
        lookups.ResolveSrv(kBurrowSrvService, burrow.view(), nameServers, result);
        if (result.size() == before) lookups.ResolveHost(burrow.view(), kBurrowDefaultPort, result);
    }
    if (!veilcrypt.IsEmpty()) {
        const std::size_t before = result.size();
        lookups.ResolveSrv(kVeilcryptSrvService, veilcrypt.view(), nameServers, result);
        if (result.size() == before) lookups.ResolveHost(burrow.view(), kBurrowDefaultPort, result);
    }
    if (!discovery.IsEmpty()) lookups.ResolveHost(discovery.view(), kLocalIpDiscoveryDefaultPort, result);
}

}  // namespace ringwell
