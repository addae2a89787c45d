// The classification of the network path that the NAT traversal client reports and the SIP manager, the
// RTP manager, the HTTP manager and the user interface share.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ringwell {

enum class FirewallType : std::uint32_t {
    OpenIp = 0,
    FullConeNat = 1,
    RestrictedConeNat = 2,
    PortRestrictedConeNat = 3,
    SymmetricNat = 4,
    RestrictedFirewall = 5,
    SymmetricFirewall = 6,
    Blocked = 7,
    BurrowWithoutRtp = 8,
    BurrowWithRtp = 9,
    SingleMappedPortSymmetricNat = 10,
    PortRestrictedSingleMappedPortSymmetricNat = 11,
    SingleMappedPortSymmetricFirewall = 12,
    PortRestrictedSingleMappedPortSymmetricFirewall = 13,
    NotDiscovered = 14,
};

inline constexpr std::uint32_t kFirewallTypeCount = 15;

[[nodiscard]] constexpr std::uint32_t ToCode(FirewallType type) { return static_cast<std::uint32_t>(type); }

// The type of a stored or received code; nothing above 14.
[[nodiscard]] constexpr std::optional<FirewallType> FirewallTypeFromCode(std::uint32_t code) {
    if (code >= kFirewallTypeCount) return std::nullopt;
    return static_cast<FirewallType>(code);
}

// SIP, and with type 9 RTP too, travels through the Burrow tunnel.
[[nodiscard]] constexpr bool IsTunnelledFirewallType(FirewallType type) {
    return type == FirewallType::BurrowWithoutRtp || type == FirewallType::BurrowWithRtp;
}

// Behind these four the SIP manager discovers the one external port that its socket is mapped to.
[[nodiscard]] constexpr bool IsSingleMappedPortType(FirewallType type) {
    return ToCode(type) >= 10 && ToCode(type) <= 13;
}

// The enumerator's name, for diagnostics; "?" outside the codes.
[[nodiscard]] std::string_view FirewallTypeName(FirewallType type);

}  // namespace ringwell
