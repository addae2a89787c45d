#include "sip/message/sip_addressing.h"

#include "sip/message/sip_account.h"

namespace ringwell {

namespace {

constexpr std::uint16_t kSipPort = 5060;
constexpr std::string_view kSipService = "_sip._udp.";
constexpr std::string_view kOutboundService = "_outboundsip._udp.";

std::uint16_t PortOf(const CSipUri& uri) {
    return uri.Port().IsEmpty() ? kSipPort : ParsePort(uri.Port().view()).value_or(0);
}

}  // namespace

CVsInetAddress ResolveAddress(const CSipUri& uri, ISipResolver& resolver) {
    const CVsString maddr = uri.GetParameter("maddr");
    const bool fromMaddr = !maddr.IsEmpty();
    const CVsString& name = fromMaddr ? maddr : uri.Host();
    if (name.IsEmpty()) return {};

    const std::uint64_t awaited = resolver.Unanswered();
    const AddressList answers = resolver.ResolveSrv(kSipService, name.view());
    // The host itself is looked up only once its SRV records are known to be missing.
    if (resolver.Unanswered() != awaited) return {};
    if (!answers.empty()) {
        CVsInetAddress address = answers.front();
        // Only a port the URI writes out counts; every URI carries "5060" by default, and that must not
        // override the port the SRV record names.
        const bool portWritten =
            uri.HasExplicitPort() || (!uri.Port().IsEmpty() && uri.Port() != CSipUri::kDefaultPort);
        if (portWritten) address.SetPort(PortOf(uri));
        return address;
    }

    const std::uint16_t port = PortOf(uri);
    CVsInetAddress address = resolver.ResolveName(name.view(), port);
    if (address.IsEmpty() && fromMaddr) address = resolver.ResolveName(uri.Host().view(), port);
    if (address.IsEmpty()) address.Clear();
    return address;
}

AddressList CSipAccount::GetProxyTargets(bool useCache, ISipResolver& resolver) {
    if (useCache && !proxyTargets_.empty()) return proxyTargets_;
    proxyTargets_.clear();
    const std::uint64_t awaited = resolver.Unanswered();
    if (!proxyServer_.IsEmpty()) proxyTargets_ = resolver.ResolveHost(proxyServer_.view(), kSipPort);
    // The domain's SRV records count only once the proxy's own name is known not to resolve.
    if (proxyTargets_.empty() && !domain_.IsEmpty() && resolver.Unanswered() == awaited)
        proxyTargets_ = resolver.ResolveOwnSrv(kSipService, domain_.view());
    return proxyTargets_;
}

AddressList CSipAccount::GetOutboundProxyTargets(bool useCache, ISipResolver& resolver) {
    if (useCache && !outboundProxyTargets_.empty()) return outboundProxyTargets_;
    outboundProxyTargets_.clear();
    const std::uint64_t awaited = resolver.Unanswered();
    if (!outboundSipProxy_.IsEmpty())
        outboundProxyTargets_ = resolver.ResolveHost(outboundSipProxy_.view(), kSipPort);
    if (outboundProxyTargets_.empty() && !domain_.IsEmpty() && resolver.Unanswered() == awaited) {
        outboundProxyTargets_ = resolver.ResolveOwnSrv(kOutboundService, domain_.view());
    }
    return outboundProxyTargets_;
}

bool CSipAccount::HasProxyTargets(ISipResolver& resolver) {
    return IsConfigured() && proxyServerEnabled_ && !directDialIp_ &&
           !GetProxyTargets(true, resolver).empty();
}

bool CSipAccount::ShouldSendInternalAddress(FirewallType firewall, const CVsInetAddress& tested,
                                            ISipResolver& resolver) {
    if (sendInternalIp_ == TriState::On) return true;
    if (sendInternalIp_ == TriState::Off) return false;
    if (tested.IsPrivate() || static_cast<std::int32_t>(firewall) >= 15) return true;
    if (IsFriendlyFirewall(firewall)) return false;
    return !GetOutboundProxyTargets(true, resolver).empty();
}

bool CSipAccount::ShouldUseOutboundProxy(FirewallType firewall, ISipResolver& resolver) {
    if (shouldUseOutboundSipProxy_ == TriState::Off) return false;
    if (GetOutboundProxyTargets(true, resolver).empty()) return false;
    return shouldUseOutboundSipProxy_ == TriState::On || !IsFriendlyFirewall(firewall);
}

CContactBinding CSipAccount::BuildAddressOfRecord(FirewallType firewall, const CVsInetAddress& tunnel,
                                                  const CVsInetAddress& local) const {
    if (!IsConfigured()) return {};
    const std::uint16_t port = IsTunnelledFirewallType(firewall) ? tunnel.GetPort() : local.GetPort();
    CSipUri uri;
    uri.SetComponent(SIPURI_USER, username_.view());
    if (!domain_.IsEmpty()) {
        uri.SetComponent(SIPURI_HOST, domain_.view());
    } else {
        uri.SetComponent(SIPURI_HOST, (tunnel.IsEmpty() ? local : tunnel).ToNumericString(false).view());
    }
    uri.SetComponent(SIPURI_PORT, port == kSipPort ? std::string() : std::to_string(port));
    CContactBinding binding(uri);
    binding.SetDisplayName(displayName_.view());
    return binding;
}

CSipUri CSipAccount::BuildViaAddress(FirewallType firewall, const CVsInetAddress& tunnel,
                                     const CVsInetAddress& publicAddress, const CVsInetAddress& local,
                                     bool rport, const CVsInetAddress& tested, std::uint16_t publicPort,
                                     ISipResolver& resolver) {
    CSipUri uri;
    uri.SetComponent(SIPURI_USER, username_.view());
    CVsString host;
    std::uint16_t port = 0;
    if (IsTunnelledFirewallType(firewall)) {
        host = tunnel.ToNumericString(false);
        port = tunnel.GetPort();
    } else if (ShouldSendInternalAddress(firewall, tested, resolver)) {
        host = local.ToNumericString(false);
        port = local.GetPort();
    } else {
        host = publicAddress.ToNumericString(false);
        port = publicPort != 0 ? publicPort : local.GetPort();
    }
    uri.SetComponent(SIPURI_HOST, host.view());
    uri.SetComponent(SIPURI_PORT, std::to_string(port));
    uri.SetExplicitPort();
    if (rport) uri.SetParameter("rport", "", true);
    return uri;
}

}  // namespace ringwell
