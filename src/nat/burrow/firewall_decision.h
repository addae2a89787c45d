// How the firewall type that the phone works with follows from the one that NAT detection found: the
// discovered type itself, or one of the two tunnelled types when the tunnel is wanted and can be had.
#pragma once

#include <cstdint>

#include "components/firewall_type.h"

namespace ringwell {

// "burrow:UseBurrow": -1 when the network decides, 0 never, 1 always.
inline constexpr std::int32_t kUseBurrowAutomatic = -1;
inline constexpr std::int32_t kUseBurrowNever = 0;
inline constexpr std::int32_t kUseBurrowAlways = 1;

// `forceRtp` is "burrow:ForceRTPBurrow": -1 unset, 0 SIP only, 1 RTP too.
[[nodiscard]] FirewallType DecideFirewallType(FirewallType discovered, std::int32_t useBurrow,
                                              std::int32_t forceRtp, bool serversFound);

}  // namespace ringwell
