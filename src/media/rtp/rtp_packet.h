// The RTP packet as this phone reads and writes it: the header fields of a received datagram, read
// through one bounds-checked parser, and the writers of the voice, telephone-event and keep-alive packets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ringwell {

inline constexpr std::size_t kRtpHeaderSize = 12;
inline constexpr std::uint8_t kRtpVersion = 2;
// Version 2, no padding, no extension, no contributing sources.
inline constexpr std::uint8_t kRtpFirstByte = 0x80;
inline constexpr std::uint8_t kRtpMarkerBit = 0x80;
inline constexpr std::uint8_t kRtpPayloadTypeMask = 0x7F;
// Every RTP timestamp of the phone counts samples at 8 kHz, telephone events included.
inline constexpr std::uint32_t kRtpClockRate = 8000;

struct RtpPacket {
    bool marker = false;
    std::uint8_t payloadType = 0;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
    // Inside the datagram that was parsed: valid only as long as it is.
    std::span<const std::uint8_t> payload;
};

// The header of an RTP version 2 datagram with its padding, contributing sources and header extension
// taken off. Nothing when the datagram is not such a packet; `refusal`, when given, then names the reason.
// An empty payload is well formed: keep-alives of some phones carry none.
[[nodiscard]] std::optional<RtpPacket> ParseRtp(std::span<const std::uint8_t> datagram,
                                                std::string_view* refusal = nullptr);

// The 12-byte header followed by the payload.
[[nodiscard]] std::vector<std::uint8_t> BuildRtpPacket(bool marker, std::uint8_t payloadType,
                                                       std::uint16_t sequence, std::uint32_t timestamp,
                                                       std::uint32_t ssrc,
                                                       std::span<const std::uint8_t> payload);

// One packet of a telephone event: the event code, the end flag, volume 10 and the duration in samples.
inline constexpr std::uint8_t kTelephoneEventVolume = 10;
inline constexpr std::uint8_t kTelephoneEventEndBit = 0x80;
[[nodiscard]] std::vector<std::uint8_t> BuildTelephoneEventPayload(std::uint8_t eventCode, bool end,
                                                                   std::uint16_t duration);

// The NAT keep-alive: a header with timestamp and SSRC 0 and five bytes that no codec decodes.
inline constexpr std::string_view kKeepAliveBody = "rlrwh";
[[nodiscard]] std::vector<std::uint8_t> BuildKeepAlive(std::uint8_t payloadType, std::uint16_t sequence);

// Network-order writers for the packets built here and in the RTCP reports.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace ringwell
