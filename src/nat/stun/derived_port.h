// The port rule that spreads the phones of one network over distinct UDP ports by their IPv4 address, so
// that two phones behind one NAT do not ask it for the same ports. SIP, RTP and NAT detection each add a
// base of their own.
#pragma once

#include <cstdint>

namespace ringwell {

// `address` in host order.
[[nodiscard]] constexpr std::uint16_t DerivePortFromAddress(std::uint32_t address, std::uint32_t base) {
    const std::uint32_t lastOctet = address & 0xFFU;
    if (lastOctet == 0 || lastOctet == 255) return static_cast<std::uint16_t>((base + 5000) & 0xFFFFU);
    const std::uint32_t subnet = (address / 256) % 8;
    const std::uint32_t spread = ((lastOctet - 1) / 2) + (lastOctet % 2 == 0 ? 127 : 0);
    return static_cast<std::uint16_t>((39000 * subnet + 18 * spread + base + 6000) & 0xFFFFU);
}

static_assert(DerivePortFromAddress(0x0A000102, 0) == 47286);
static_assert(DerivePortFromAddress(0x0A0001FF, 1) == 5001);

}  // namespace ringwell
