// The addresses of every server that the settings name, resolved in one pass: the SIP proxies and
// outbound proxies of the first four accounts, the Burrow and Veilcrypt servers and the local-IP discovery
// server. The start-up connects to them in turn to learn which of the device's addresses leads out.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/network_lookups.h"
#include "net/inet_address.h"
#include "settings/settings_reader.h"

namespace ringwell {

inline constexpr int kResolvedAccounts = 4;
inline constexpr std::uint16_t kSipDefaultPort = 5060;
inline constexpr std::uint16_t kBurrowDefaultPort = 13838;
inline constexpr std::uint16_t kLocalIpDiscoveryDefaultPort = 80;

// The outbound proxy of the look-up, apart from the account's: its host, and the SRV domain of an account
// that names no proxy host.
inline constexpr std::string_view kLookupOutboundProxyKey = "general:cOutboundProxy";

inline constexpr std::string_view kSipSrvService = "_sip._udp.";
inline constexpr std::string_view kOutboundSipSrvService = "_outboundsip._udp.";
inline constexpr std::string_view kBurrowSrvService = "_burrow._tcp.";
inline constexpr std::string_view kVeilcryptSrvService = "_veilcrypt._tcp.";

// Empties the result, then appends in this order: for accounts 0 to 3 the proxy and the outbound proxy,
// then Burrow, Veilcrypt and the local-IP discovery server, each with every address its look-up gave. A
// server whose setting is empty is skipped; a look-up that finds nothing adds nothing.
void ResolveServerHosts(const ISettingsReader& settings, INetworkLookups& lookups,
                        const AddressList& nameServers, AddressList& result);

}  // namespace ringwell
