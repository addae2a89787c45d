#include "nat/burrow/firewall_type_text.h"

#include <array>

namespace ringwell {

FirewallTypeMessage FirewallTypeMessageOf(FirewallType type) {
    static constexpr std::array<FirewallTypeMessage, kFirewallTypeCount> kMessages = {{
        {"ui_messages:FirewallOpenIP", "Open internet"},
        {"ui_messages:FirewallFullConeNAT", "Full cone NAT"},
        {"ui_messages:FirewallRestrictedConeNAT", "Restricted cone NAT"},
        {"ui_messages:FirewallPortRestrictedConeNAT", "Port restricted cone NAT"},
        {"ui_messages:FirewallSymmetricNAT", "Symmetric NAT"},
        {"ui_messages:FirewallRestrictedFirewall", "Restricted firewall"},
        {"ui_messages:FirewallSymmetricFirewall", "Symmetric firewall"},
        {"ui_messages:FirewallBlockedNAT", "Blocked by the firewall"},
        {"ui_messages:FirewallBurrowWithoutRTP", "Tunnel without RTP"},
        {"ui_messages:FirewallBurrowWithRTP", "Tunnel with RTP"},
        {"ui_messages:FirewallSingleMappedPortSymmetricNAT", "Single mapped port symmetric NAT"},
        {"ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricNAT",
         "Port restricted single mapped port symmetric NAT"},
        {"ui_messages:FirewallSingleMappedPortSymmetricFirewall", "Single mapped port symmetric firewall"},
        {"ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricFirewall",
         "Port restricted single mapped port symmetric firewall"},
        {"ui_messages:FirewallNotDiscoveredNAT", "Firewall type not discovered"},
    }};
    const std::uint32_t code = ToCode(type);
    if (code >= kFirewallTypeCount) return kMessages[ToCode(FirewallType::NotDiscovered)];
    return kMessages[code];
}

CVsString ShowFirewallType(const ISettingsReader& texts, FirewallType type) {
    if (type == FirewallType::NotDiscovered) return {};
    const FirewallTypeMessage message = FirewallTypeMessageOf(type);
    return texts.GetSetting(message.key, message.english);
}

}  // namespace ringwell
