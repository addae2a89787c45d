// What an account needs of the network to find its proxies and show its address: the firewall type the NAT
// discovery reports, the name look-ups (handed in, so that the rules are tested without DNS traffic), and
// the resolution of a SIP URI to the address it is sent to.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/inet_address.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

// The codes the NAT discovery reports.
enum class FirewallType : std::int32_t {
    OpenIp = 0,
    FullConeNat = 1,
    RestrictedConeNat = 2,
    PortRestrictedConeNat = 3,
    SymmetricNat = 4,
    RestrictedFirewall = 5,
    SymmetricFirewall = 6,
    Blocked = 7,
    TunnelWithoutRtp = 8,
    TunnelWithRtp = 9,
    SingleMappedPortSymmetricNat = 10,
    PortRestrictedSingleMappedPortSymmetricNat = 11,
    SingleMappedPortSymmetricFirewall = 12,
    PortRestrictedSingleMappedPortSymmetricFirewall = 13,
    NotDiscovered = 14,
};

// Signalling goes through the tunnelling service.
constexpr bool IsTunnelled(FirewallType type) {
    return type == FirewallType::TunnelWithoutRtp || type == FirewallType::TunnelWithRtp;
}

// Types behind which the public address can be shown and reached without an outbound proxy.
constexpr bool IsFriendlyFirewall(FirewallType type) {
    switch (type) {
        case FirewallType::OpenIp:
        case FirewallType::FullConeNat:
        case FirewallType::RestrictedFirewall:
        case FirewallType::SymmetricFirewall:
        case FirewallType::TunnelWithoutRtp:
        case FirewallType::TunnelWithRtp:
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
    // The addresses of a host[:port] text, in a shuffled order, with the default port where none is given.
    virtual AddressList ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) = 0;
    // The targets of an SRV service ("_sip._udp.") under a domain, in SRV order.
    virtual AddressList ResolveSrv(std::string_view service, std::string_view domain) = 0;
    // The first address of a host name, with the given port; empty when it does not resolve.
    virtual CVsInetAddress ResolveName(std::string_view host, std::uint16_t port) = 0;
};

// Look-ups through the phone's resolver and the name servers it was given.
class SipDnsResolver : public ISipResolver {
  public:
    static constexpr std::uint32_t kWaitPerTryMs = 800;

    explicit SipDnsResolver(AddressList nameServers) : nameServers_(std::move(nameServers)) {}

    AddressList ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) override;
    AddressList ResolveSrv(std::string_view service, std::string_view domain) override;
    CVsInetAddress ResolveName(std::string_view host, std::uint16_t port) override;

  private:
    AddressList nameServers_;
};

// The address a request to the URI is sent to: its maddr or host by SRV, else by host look-up. A port that
// the URI writes replaces the SRV answer's; the default port does not. Empty when nothing resolves.
CVsInetAddress ResolveAddress(const CSipUri& uri, ISipResolver& resolver);

}  // namespace ringwell
