// The GSM full-rate encoder and decoder of a line (internal payload type 3): 160 samples to a 33-byte
// frame, one frame to a packet, coded by the voice codec library's stream object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "codecs/voice/voice_codec.h"
#include "media/codec/codec_component.h"
#include "media/codec/frame_gatherer.h"
#include "media/codec/packet_builder.h"

namespace ringwell {

inline constexpr std::size_t kGsmFrameSamples = 160;
inline constexpr std::size_t kGsmFrameBytes = 33;

class CGsmEncoder final : public CCodecEncoderBase {
  public:
    CGsmEncoder() = default;
    CGsmEncoder(const CGsmEncoder&) = delete;
    CGsmEncoder& operator=(const CGsmEncoder&) = delete;

    void Start() override;
    void Stop() override;
    void EndTalkSpurt() override;

    ~CGsmEncoder() override;

  private:
    void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) override;
    void SendIfAny(std::optional<BuiltPacket> packet);

    FrameGatherer frames_{kGsmFrameSamples};
    std::unique_ptr<CVoiceCodec> coder_;
    PacketBuilder packet_;
};

class CGsmDecoder final : public CCodecDecoderBase {
  public:
    CGsmDecoder() = default;
    CGsmDecoder(const CGsmDecoder&) = delete;
    CGsmDecoder& operator=(const CGsmDecoder&) = delete;

    void Start() override;
    void Stop() override;

    ~CGsmDecoder() override;

  private:
    void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) override;

    std::unique_ptr<CVoiceCodec> coder_;
    std::uint32_t expected_ = 0;
};

}  // namespace ringwell
