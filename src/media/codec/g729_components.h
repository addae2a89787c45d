// The G.729 encoder and decoder of a line (internal payload type 18): 80 samples to a 10-byte frame, a
// number of frames to a packet. Each component has a coder state of its own, so lines never disturb one
// another.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/standard/g729_codec.h"
#include "media/codec/codec_component.h"
#include "media/codec/codec_manager_settings.h"
#include "media/codec/frame_gatherer.h"
#include "media/codec/packet_builder.h"

namespace ringwell {

// A silence description frame of the annex for silence compression; it carries no speech.
inline constexpr std::size_t kG729SilenceFrameBytes = 2;

class CG729Encoder final : public CCodecEncoderBase {
  public:
    explicit CG729Encoder(const CodecComponentSettings& settings);

    void Start() override;
    void Stop() override;
    void EndTalkSpurt() override;

    [[nodiscard]] std::uint32_t FramesPerPacket() const { return framesPerPacket_; }

  private:
    void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) override;
    void SendIfAny(std::optional<BuiltPacket> packet);

    // A stored 0 means one frame to a packet.
    std::uint32_t framesPerPacket_;
    FrameGatherer frames_{kG729FrameSamples};
    G729EncoderState coder_;
    PacketBuilder packet_;
};

class CG729Decoder final : public CCodecDecoderBase {
  public:
    // Before the first payload a decoder expects timestamp 0, so a first payload after it is preceded by
    // a few frames of missing audio.
    static constexpr int kMostMissingFrames = 3;

    CG729Decoder() = default;

    void Start() override;
    void Stop() override;

  private:
    void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) override;

    std::uint32_t expected_ = 0;
    G729DecoderState coder_;
};

}  // namespace ringwell
