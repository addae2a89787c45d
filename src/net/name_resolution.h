// Name resolution for the rest of the phone: host names and SRV records through our own DNS client over
// UDP, each try bounded in time and every outcome, failures included, kept in the answer cache; and the
// system's name servers. A look-up may take seconds: a manager's thread hands it to a worker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/inet_address.h"

namespace ringwell {

inline constexpr std::uint16_t kDnsPort = 53;
inline constexpr std::uint32_t kDnsWaitPerTryMs = 800;

// host[:port] into addresses; a port in the text replaces the given one. An empty host means this
// machine: its interface addresses, each named with the local host name. A name is looked for in
// /etc/hosts, then in the cache, then asked of the name servers (the system's when none are given); a
// name that does not resolve is remembered as a failure. With shuffle on, each address goes to the front
// or the back with equal chance.
void VsResolveHost(std::string_view text, AddressList& out, std::uint16_t port, bool shuffle);
void VsResolveHostVia(std::string_view text, const AddressList& servers, AddressList& out, std::uint16_t port,
                      bool shuffle);
// The IPv4 addresses that hosts-file text gives a name, in order.
std::vector<std::uint32_t> VsParseHostsFile(std::string_view text, std::string_view host);

// The query name of an SRV look-up ("_sip._udp.example.net"); nothing when none is to be made, as for an
// address or a host:port text.
std::optional<std::string> VsSrvQueryName(std::string_view service, std::string_view domain);

// SRV look-up of a service ("_sip._udp.") under a domain, asking the given name servers in turn (port 53
// where a server has none). Tries 0 means twice the number of servers. True when answered, from the cache
// or by a server; the list holds the targets in SRV order and may be empty for a remembered failure.
bool VsResolveSrv(std::string_view service, std::string_view domain, const AddressList& servers,
                  AddressList& results, unsigned tries = 0, std::uint32_t waitMs = kDnsWaitPerTryMs);

// Adds the name servers of /etc/resolv.conf; true when at least one new server was added.
bool VsGetSystemNameServers(AddressList& servers);
// Adds the servers of a comma-separated list (the form a setting holds); true when one was added.
bool VsAddNameServers(std::string_view commaList, AddressList& servers);
// The "nameserver" entries of resolv.conf text, IPv4 only, in order.
std::vector<std::string> VsParseResolvConf(std::string_view text);

// The host name of an address; false, with out cleared, when it has none.
bool VsReverseLookup(const CVsInetAddress& in, CVsInetAddress& out);

}  // namespace ringwell
