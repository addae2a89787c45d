// How the STUN client and the port probe find their servers and this host's own addresses: an interface
// for the logic, and the look-up through the system's name servers that the phone uses.
#pragma once

#include "core/text/vs_string.h"
#include "nat/stun/stun_settings.h"
#include "net/inet_address.h"

namespace ringwell {

class IStunNetwork {
  public:
    virtual ~IStunNetwork() = default;
    // The servers of the names in order: the primary's (or the default host's), then the secondary's.
    [[nodiscard]] virtual AddressList LookupServers(const StunServerNames& names) = 0;
    // The addresses of this host, against which the public address tells whether there is a NAT at all.
    [[nodiscard]] virtual AddressList OwnHostAddresses() = 0;
};

// The servers of one name: a numeric address as it stands (port 3478 unless the text gives one), else
// the SRV records of "_stun._udp." under the name when name servers are known, else the host itself.
[[nodiscard]] AddressList LookupStunServer(const CVsString& name, const AddressList& nameServers);
[[nodiscard]] AddressList LookupStunServers(const StunServerNames& names, const AddressList& nameServers);

// Asks the name servers of the system.
class SystemStunNetwork final : public IStunNetwork {
  public:
    [[nodiscard]] AddressList LookupServers(const StunServerNames& names) override;
    [[nodiscard]] AddressList OwnHostAddresses() override;
};

}  // namespace ringwell
