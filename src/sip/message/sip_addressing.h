// What an account needs of the network to find its proxies and show its address: the firewall type the NAT
// discovery reports, the name look-ups (handed in, so that the rules are tested without DNS traffic), and
// the resolution of a SIP URI to the address it is sent to.
#pragma once

#include <cstdint>
#include <string_view>

#include "components/firewall_type.h"
#include "net/inet_address.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

// Types behind which the public address can be shown and reached without an outbound proxy.
constexpr bool IsFriendlyFirewall(FirewallType type) {
    switch (type) {
        case FirewallType::OpenIp:
        case FirewallType::FullConeNat:
        case FirewallType::RestrictedFirewall:
        case FirewallType::SymmetricFirewall:
        case FirewallType::BurrowWithoutRtp:
        case FirewallType::BurrowWithRtp:
        case FirewallType::SingleMappedPortSymmetricNat:
        case FirewallType::SingleMappedPortSymmetricFirewall:
            return true;
        default:
            return false;
    }
}

class ISipResolver {
  public:
    virtual ~ISipResolver() = default;
    // The addresses of a host[:port] text, in a shuffled order, with the default port where none is given;
    // the host is one the phone's own settings name.
    virtual AddressList ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) = 0;
    // The targets of an SRV service ("_sip._udp.") under a domain, in SRV order.
    virtual AddressList ResolveSrv(std::string_view service, std::string_view domain) = 0;
    // The same for a domain of the phone's own settings, which a resolver may look up before strangers'.
    virtual AddressList ResolveOwnSrv(std::string_view service, std::string_view domain) {
        return ResolveSrv(service, domain);
    }
    // The first address of a host name, with the given port; empty when it does not resolve.
    virtual CVsInetAddress ResolveName(std::string_view host, std::uint16_t port) = 0;
    // How many answers so far were "not known yet": a resolver that never waits answers so while it looks
    // a name up, and a caller that sees the count move holds what needed the name until the answer comes.
    [[nodiscard]] virtual std::uint64_t Unanswered() const { return 0; }
};

// The address a request to the URI is sent to: its maddr or host by SRV, else by host look-up. A port that
// the URI writes replaces the SRV answer's; the default port does not. Empty when nothing resolves.
CVsInetAddress ResolveAddress(const CSipUri& uri, ISipResolver& resolver);

}  // namespace ringwell
