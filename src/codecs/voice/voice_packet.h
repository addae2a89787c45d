// The two byte forms in which the voice codec library hands out coded speech: the framed voice packet with
// its 5-byte header, and the bare frame run carried inside RTP.
//
// Packet: sequence (16 bits), codec byte (id in bits 0-6, bit 7 = payload encrypted), total length
// (16 bits), then the payload: a 16-bit sample count and the codec data. Multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/voice/voice_cipher.h"
#include "codecs/voice/voice_codec_state.h"

namespace ringwell {

inline constexpr std::size_t kVoicePacketHeaderSize = 5;
inline constexpr std::size_t kVoicePacketCountSize = 2;
inline constexpr std::uint8_t kVoicePacketEncrypted = 0x80;
inline constexpr std::uint8_t kVoicePacketIdMask = 0x7F;

// Encodes the whole frames of samples into packet; returns the total length, 0 when nothing was encoded
// (no codec, no whole frame, too little room, or more than a 16-bit length can say).
std::size_t VoicePacketEncode(std::span<std::uint8_t> packet, std::span<const std::int16_t> samples,
                              const VoicePayloadCipher* cipher, VoiceCodecState& encoder);

// Decodes one packet; returns the samples written, 0 when the packet is refused, dropped as late, or
// cannot be decoded. A packet is checked whole before it changes the decoder.
std::size_t VoicePacketDecode(std::span<const std::uint8_t> packet, std::span<std::int16_t> samples,
                              const VoicePayloadCipher* cipher, VoiceCodecState& decoder);

// A run of codec data without header or count; returns the bytes written, 0 on failure.
std::size_t VoiceFramesEncode(std::span<std::uint8_t> run, std::span<const std::int16_t> samples,
                              const VoicePayloadCipher* cipher, VoiceCodecState& encoder);

// Decodes as much of a run as it holds whole frames for and the output has room for; returns the samples
// written. discontinuity resets the decoder first.
std::size_t VoiceFramesDecode(bool discontinuity, std::span<const std::uint8_t> run,
                              std::span<std::int16_t> samples, const VoicePayloadCipher* cipher,
                              VoiceCodecState& decoder);

// At least a header, a codec id of 1 to 11 and a length field equal to the length.
[[nodiscard]] bool VoicePacketIsValid(std::span<const std::uint8_t> packet);

}  // namespace ringwell
