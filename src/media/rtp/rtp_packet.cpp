#include "media/rtp/rtp_packet.h"

#include "core/memory/byte_reader.h"

namespace ringwell {
namespace {

constexpr std::uint8_t kPaddingBit = 0x20;
constexpr std::uint8_t kExtensionBit = 0x10;
constexpr std::uint8_t kContributorCountMask = 0x0F;
constexpr std::size_t kWordSize = 4;

std::optional<RtpPacket> Refuse(std::string_view* refusal, std::string_view reason) {
    if (refusal) *refusal = reason;
    return std::nullopt;
}

}  // namespace

std::optional<RtpPacket> ParseRtp(std::span<const std::uint8_t> datagram, std::string_view* refusal) {
    if (datagram.size() < kRtpHeaderSize) return Refuse(refusal, "shorter than an RTP header");
    const std::uint8_t first = datagram[0];
    if ((first >> 6) != kRtpVersion) return Refuse(refusal, "not RTP version 2");

    // Padding counts from the end of the datagram, so it comes off before the header is read.
    std::span<const std::uint8_t> packet = datagram;
    if ((first & kPaddingBit) != 0) {
        const std::size_t padding = packet.back();
        if (padding > packet.size()) return Refuse(refusal, "padding longer than the datagram");
        packet = packet.first(packet.size() - padding);
    }

    ByteReader in(packet);
    const auto fixed = in.Take(2);
    const auto sequence = in.U16();
    const auto timestamp = in.U32();
    const auto ssrc = in.U32();
    if (!fixed || !sequence || !timestamp || !ssrc) return Refuse(refusal, "padding inside the header");
    if (!in.Take(kWordSize * (first & kContributorCountMask)))
        return Refuse(refusal, "shorter than its contributing sources");
    if ((first & kExtensionBit) != 0) {
        // The extension's length is only read once its 4-byte head is known to be there.
        const auto profile = in.U16();
        const auto words = in.U16();
        if (!profile || !words) return Refuse(refusal, "shorter than its header extension");
        if (!in.Take(kWordSize * std::size_t{*words})) return Refuse(refusal, "header extension too long");
    }

    RtpPacket result;
    result.marker = ((*fixed)[1] & kRtpMarkerBit) != 0;
    result.payloadType = static_cast<std::uint8_t>((*fixed)[1] & kRtpPayloadTypeMask);
    result.sequence = *sequence;
    result.timestamp = *timestamp;
    result.ssrc = *ssrc;
    result.payload = packet.subspan(in.Position());
    return result;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutU16(out, static_cast<std::uint16_t>(value >> 16));
    PutU16(out, static_cast<std::uint16_t>(value));
}

std::vector<std::uint8_t> BuildRtpPacket(bool marker, std::uint8_t payloadType, std::uint16_t sequence,
                                         std::uint32_t timestamp, std::uint32_t ssrc,
                                         std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(kRtpHeaderSize + payload.size());
    out.push_back(kRtpFirstByte);
    out.push_back(
        static_cast<std::uint8_t>((marker ? kRtpMarkerBit : 0) | (payloadType & kRtpPayloadTypeMask)));
    PutU16(out, sequence);
    PutU32(out, timestamp);
    PutU32(out, ssrc);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> BuildTelephoneEventPayload(std::uint8_t eventCode, bool end,
                                                     std::uint16_t duration) {
    std::vector<std::uint8_t> out;
    out.push_back(eventCode);
    out.push_back(static_cast<std::uint8_t>((end ? kTelephoneEventEndBit : 0) | kTelephoneEventVolume));
    PutU16(out, duration);
    return out;
}

std::vector<std::uint8_t> BuildKeepAlive(std::uint8_t payloadType, std::uint16_t sequence) {
    const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(kKeepAliveBody.data()),
                                             kKeepAliveBody.size());
    return BuildRtpPacket(false, payloadType, sequence, 0, 0, body);
}

}  // namespace ringwell
