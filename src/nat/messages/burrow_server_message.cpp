#include "nat/messages/burrow_server_message.h"

namespace ringwell {
namespace {

template <class M>
std::optional<BurrowServerMessage> Load(std::span<const std::uint8_t> fields) {
    M message;
    if (!VsFrameLoadMessage(message, fields)) return std::nullopt;
    return BurrowServerMessage(std::move(message));
}

template <class... Ms>
std::optional<BurrowServerMessage> LoadOneOf(std::uint32_t type, std::span<const std::uint8_t> fields,
                                             std::variant<Ms...>*) {
    std::optional<BurrowServerMessage> result;
    const auto tryOne = [&]<class M>(M*) {
        if (type == M::kTypeId) result = Load<M>(fields);
    };
    (tryOne(static_cast<Ms*>(nullptr)), ...);
    return result;
}

}  // namespace

Guid RtpChannelKindFor(std::uint32_t streamValue) {
    Guid kind = kRtpChannelKind;
    for (std::size_t i = 0; i < 4; ++i) kind.bytes[i] = static_cast<std::uint8_t>(streamValue >> (8 * i));
    return kind;
}

bool IsRtpChannelKind(const Guid& kind) {
    for (std::size_t i = 4; i < 16; ++i)
        if (kind.bytes[i] != kRtpChannelKind.bytes[i]) return false;
    return true;
}

std::optional<BurrowServerMessage> ReadBurrowServerMessage(std::uint32_t type,
                                                           std::span<const std::uint8_t> fields) {
    return LoadOneOf(type, fields, static_cast<BurrowServerMessage*>(nullptr));
}

std::uint32_t TypeOf(const BurrowServerMessage& message) {
    return std::visit([](const auto& m) { return m.TypeNumber(); }, message);
}

}  // namespace ringwell
