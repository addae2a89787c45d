#include "nat/burrow/firewall_decision.h"

namespace ringwell {
namespace {

// Paths on which SIP gets through by itself but RTP is better carried too.
bool CarriesRtpAlways(FirewallType t) {
    return t == FirewallType::RestrictedConeNat || t == FirewallType::RestrictedFirewall ||
           t == FirewallType::BurrowWithoutRtp;
}

FirewallType Tunnelled(FirewallType discovered, std::int32_t forceRtp, bool rtpAlways) {
    switch (forceRtp) {
        case -1:
            return FirewallType::BurrowWithRtp;
        case 0:
            return rtpAlways ? FirewallType::BurrowWithRtp : FirewallType::BurrowWithoutRtp;
        case 1:
            return FirewallType::BurrowWithRtp;
        default:
            return discovered;
    }
}

}  // namespace

FirewallType DecideFirewallType(FirewallType discovered, std::int32_t useBurrow, std::int32_t forceRtp,
                                bool serversFound) {
    if (!serversFound || ToCode(discovered) >= kFirewallTypeCount) return discovered;
    const bool open = discovered == FirewallType::OpenIp || discovered == FirewallType::FullConeNat;
    switch (useBurrow) {
        case kUseBurrowAlways:
            return Tunnelled(discovered, forceRtp, open || CarriesRtpAlways(discovered));
        case kUseBurrowAutomatic:
            if (open) return discovered;
            return Tunnelled(discovered, forceRtp, CarriesRtpAlways(discovered));
        default:
            return discovered;
    }
}

}  // namespace ringwell
