// The addresses the phone listens on, the address it shows to the outside and the name servers it asks,
// worked out from the "hosts:" and "DNS:" settings and from the device's own addresses.
#pragma once

#include <cstdint>

#include "app/network_lookups.h"
#include "net/inet_address.h"
#include "settings/settings_reader.h"

namespace ringwell {

inline constexpr std::uint16_t kDefaultSipListenPort = 5060;
inline constexpr std::uint16_t kDefaultRtpBasePort = 6000;

struct NetworkSettings {
    CVsInetAddress sipListen;
    CVsInetAddress rtpListen;
    CVsInetAddress natFirewall;
    AddressList dnsServers;
};

// Reads the settings and asks the network; holds no lock, since name look-ups may take seconds.
// `currentNatFirewall` is the address that NAT discovery found so far: it stays unless the settings name
// one.
[[nodiscard]] NetworkSettings ComputeNetworkSettings(const ISettingsReader& settings,
                                                     INetworkLookups& lookups,
                                                     const CVsInetAddress& currentNatFirewall);

// The port setting's value when it is not 0; else the address's own port, or the default when it has none.
void ApplyPortSetting(const ISettingsReader& settings, std::string_view key, CVsInetAddress& address,
                      std::uint16_t defaultPort);

}  // namespace ringwell
