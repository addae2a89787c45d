// The internal payload type by which the SIP, codec and RTP managers name a codec. It is the
// "InternalMagicNumber" of the codec's settings section, not the RTP payload type actually sent.
#pragma once

#include <cstdint>

namespace ringwell {

// An open set: a codec section may name any number, and a number without a codec still names a stream
// whose encoder produces nothing.
enum class PayloadType : std::uint32_t {
    G711uLaw = 0,
    Gsm = 3,
    G711aLaw = 8,
    G729 = 18,
    Speex = 97,
    Ilbc = 98,
    TelephoneEvent = 101,
    None = 0xFFFFFFFF,  // nothing to send
};

[[nodiscard]] constexpr std::uint32_t ToCode(PayloadType type) { return static_cast<std::uint32_t>(type); }
[[nodiscard]] constexpr PayloadType PayloadTypeFromCode(std::uint32_t code) {
    return static_cast<PayloadType>(code);
}

}  // namespace ringwell
