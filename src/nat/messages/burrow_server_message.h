// The messages a tunnel server may send, as one value: the frame layer reads a body into the message of
// its type, or refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "nat/messages/burrow_messages.h"

namespace ringwell {

using BurrowServerMessage =
    std::variant<CBurrowKeepAlive, CBurrowVersion, CBurrowAuthProof, CBurrowDisconnect, CBurrowAuthChallenge,
                 CBurrowLoginAccepted, CBurrowChannelAnswer, CBurrowChannelData, CBurrowUdpProbeSeen,
                 CBurrowDownstreamEcho, CBurrowServerFlags, CBurrowVeilcryptDelivery>;

// The message of the type read from the fields; nothing for a type no server sends, or fields that do not
// fit in the bytes.
[[nodiscard]] std::optional<BurrowServerMessage> ReadBurrowServerMessage(
    std::uint32_t type, std::span<const std::uint8_t> fields);

[[nodiscard]] std::uint32_t TypeOf(const BurrowServerMessage& message);

}  // namespace ringwell
