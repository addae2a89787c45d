#include "nat/burrow/burrow_frame_receiver.h"

#include <algorithm>
#include <vector>

#include "net/sealed_frame.h"

namespace ringwell {
namespace {

std::uint32_t GetU32(std::span<const std::uint8_t> at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

ReceivedFrame Refuse(std::size_t consumed, std::string_view reason) {
    ReceivedFrame frame;
    frame.verdict = ReceivedFrame::Verdict::Refused;
    frame.consumed = consumed;
    frame.reason = reason;
    return frame;
}

}  // namespace

void BurrowFrameReceiver::Reset() {
    seen_.Reset();
    encryptedOnly_ = false;
    receivingKey_ = CVsString();
}

bool BurrowFrameReceiver::IsCarriedOn(std::uint32_t type, TunnelPath path) {
    static constexpr std::uint32_t kTcpTypes[] = {1, 2, 100, 101, 300, 301, 302, 303, 304, 306, 307};
    static constexpr std::uint32_t kUdpTypes[] = {1, 303, 305};
    if (path == TunnelPath::Tcp)
        return std::find(std::begin(kTcpTypes), std::end(kTcpTypes), type) != std::end(kTcpTypes);
    return std::find(std::begin(kUdpTypes), std::end(kUdpTypes), type) != std::end(kUdpTypes);
}

ReceivedFrame BurrowFrameReceiver::Receive(std::span<const std::uint8_t> bytes, TunnelPath path) {
    if (bytes.size() < kFrameHeaderSize) return {};
    const std::uint32_t first = GetU32(bytes);
    const std::size_t bodySize = GetU32(bytes.subspan(4));
    if (bodySize > kMaxBodySize) return Refuse(0, "announced body longer than a frame may be");
    if (bytes.size() - kFrameHeaderSize < bodySize) return {};

    const std::size_t consumed = kFrameHeaderSize + bodySize;
    const auto body = bytes.subspan(kFrameHeaderSize, bodySize);
    const bool sealed = (first & kFrameSealedBit) != 0;
    const std::uint32_t type = first & ~kFrameSealedBit;
    if (!sealed && encryptedOnly_)
        return Refuse(consumed, "plain frame on a connection that seals its frames");
    if (!IsCarriedOn(type, path)) return Refuse(consumed, "type not carried on this path");

    std::vector<std::uint8_t> opened;
    std::span<const std::uint8_t> record = body;
    if (sealed) {
        auto plain = VsFrameOpen(receivingKey_.view(), body);
        if (!plain) return Refuse(consumed, "sealed body does not open");
        opened = std::move(*plain);
        record = opened;
    }
    if (record.size() < 4 || GetU32(record) != kFrameMarker) return Refuse(consumed, "no frame marker");
    if (record.size() < kBodyRecordHeaderSize) return Refuse(consumed, "no sequence number");
    const std::uint32_t sequence = GetU32(record.subspan(4));
    if (seen_.Test(sequence)) return Refuse(consumed, "sequence number already seen");

    auto message = ReadBurrowServerMessage(type, record.subspan(kBodyRecordHeaderSize));
    if (!message) return Refuse(consumed, "fields do not fit the message");
    // Only now is the frame ours: its number is taken, and a sealed frame binds the connection to seals.
    if (seen_.TestAndSet(sequence)) return Refuse(consumed, "sequence numbers exhausted");
    if (sealed) encryptedOnly_ = true;

    ReceivedFrame frame;
    frame.verdict = ReceivedFrame::Verdict::Accepted;
    frame.consumed = consumed;
    frame.message = std::move(message);
    return frame;
}

}  // namespace ringwell
