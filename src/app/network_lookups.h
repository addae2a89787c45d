// What the start-up asks of the network while it works out its addresses: name look-ups, the system's
// name servers, the device's own addresses and the route to a server. The program uses the system's;
// a test gives its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "net/inet_address.h"
#include "net/local_host.h"

namespace ringwell {

class INetworkLookups {
  public:
    // host[:port] text, a dotted address or a name, into its addresses; a port in the text wins.
    virtual void ResolveHost(std::string_view text, std::uint16_t defaultPort, AddressList& out) = 0;
    // The SRV targets of the service ("_sip._udp.") in the domain, asking the name servers given.
    virtual void ResolveSrv(std::string_view service, std::string_view domain, const AddressList& servers,
                            AddressList& out) = 0;
    // Adds the system's name servers; false when it has none.
    virtual bool AddSystemNameServers(AddressList& out) = 0;
    // An address of the device of that kind, with the port; false when it has none.
    virtual bool GetLocalAddress(LocalAddressKind kind, std::uint16_t port, CVsInetAddress& out) = 0;
    // The device's own address on the route to the server: what a datagram socket connected to it is
    // bound to. Nothing is sent.
    virtual std::optional<CVsInetAddress> GetRouteSource(const CVsInetAddress& server) = 0;

  protected:
    ~INetworkLookups() = default;
};

class SystemNetworkLookups final : public INetworkLookups {
  public:
    // SRV questions wait this long for each answer.
    static constexpr std::uint32_t kSrvWaitMs = 800;

    void ResolveHost(std::string_view text, std::uint16_t defaultPort, AddressList& out) override;
    void ResolveSrv(std::string_view service, std::string_view domain, const AddressList& servers,
                    AddressList& out) override;
    bool AddSystemNameServers(AddressList& out) override;
    bool GetLocalAddress(LocalAddressKind kind, std::uint16_t port, CVsInetAddress& out) override;
    std::optional<CVsInetAddress> GetRouteSource(const CVsInetAddress& server) override;
};

}  // namespace ringwell
