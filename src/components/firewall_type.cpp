#include "components/firewall_type.h"

#include <array>

namespace ringwell {

std::string_view FirewallTypeName(FirewallType type) {
    static constexpr std::array<std::string_view, kFirewallTypeCount> kNames = {
        "OpenIp",
        "FullConeNat",
        "RestrictedConeNat",
        "PortRestrictedConeNat",
        "SymmetricNat",
        "RestrictedFirewall",
        "SymmetricFirewall",
        "Blocked",
        "BurrowWithoutRtp",
        "BurrowWithRtp",
        "SingleMappedPortSymmetricNat",
        "PortRestrictedSingleMappedPortSymmetricNat",
        "SingleMappedPortSymmetricFirewall",
        "PortRestrictedSingleMappedPortSymmetricFirewall",
        "NotDiscovered",
    };
    const std::uint32_t code = ToCode(type);
    if (code >= kFirewallTypeCount) return "?";
    return kNames[code];
}

}  // namespace ringwell
