// The G.711 encoder and decoder of a line, u-law (internal payload type 0) or A-law (8): one byte for each
// sample, one frame to a packet.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "media/codec/codec_component.h"
#include "media/codec/codec_manager_settings.h"
#include "media/codec/frame_gatherer.h"
#include "media/codec/packet_builder.h"

namespace ringwell {

// The frame length of the law from the settings; a stored 0 means the default.
[[nodiscard]] std::uint32_t G711SamplesPerFrame(bool uLaw, const CodecComponentSettings& settings);

class CG711Encoder final : public CCodecEncoderBase {
  public:
    // The negotiated frame size is given for the record; the setting of the law decides.
    CG711Encoder(bool uLaw, std::uint32_t frameSize, const CodecComponentSettings& settings);

    void Start() override;
    void Stop() override;
    void EndTalkSpurt() override;

    [[nodiscard]] std::uint32_t SamplesPerFrame() const { return samplesPerFrame_; }

  private:
    void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) override;
    void AddFrame(std::span<const std::int16_t> frame);
    [[nodiscard]] PayloadType Type() const { return uLaw_ ? PayloadType::G711uLaw : PayloadType::G711aLaw; }

    bool uLaw_;
    std::uint32_t samplesPerFrame_;
    FrameGatherer frames_;
    std::vector<std::uint8_t> coded_;
    PacketBuilder packet_;
};

class CG711Decoder final : public CCodecDecoderBase {
  public:
    CG711Decoder(bool uLaw, std::uint32_t frameSize, const CodecComponentSettings& settings);

    void Start() override;
    void Stop() override;

    [[nodiscard]] std::uint32_t SamplesPerFrame() const { return samplesPerFrame_; }

  private:
    void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) override;

    bool uLaw_;
    std::uint32_t samplesPerFrame_;
    // Where the next payload should start; nothing before the first.
    std::optional<std::uint32_t> expected_;
};

}  // namespace ringwell
