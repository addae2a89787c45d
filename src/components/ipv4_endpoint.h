// An IPv4 address and port as the managers pass them to each other, in host byte order; the network layer
// converts them to and from its own address type.
#pragma once

#include <compare>
#include <cstdint>

namespace ringwell {

struct Ipv4Address {
    std::uint32_t value = 0;  // host order: 10.0.1.2 is 0x0A000102

    [[nodiscard]] constexpr bool IsEmpty() const { return value == 0; }
    friend constexpr auto operator<=>(Ipv4Address, Ipv4Address) = default;
};

struct Ipv4Endpoint {
    Ipv4Address address;
    std::uint16_t port = 0;

    [[nodiscard]] constexpr bool IsEmpty() const { return address.IsEmpty() && port == 0; }
    friend constexpr auto operator<=>(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

}  // namespace ringwell
