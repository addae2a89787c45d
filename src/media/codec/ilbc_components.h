// The iLBC encoder and decoder of a line (internal payload type 98) in the 30 ms mode: 240 samples to a
// 50-byte frame, one frame to each packet sent; a received payload may hold several.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "codecs/standard/ilbc_codec.h"
#include "media/codec/codec_component.h"
#include "media/codec/frame_gatherer.h"

namespace ringwell {

inline constexpr std::size_t kIlbcFrameSamples = 240;
inline constexpr std::size_t kIlbcFrameBytes = 50;

class CIlbcEncoder final : public CCodecEncoderBase {
  public:
    CIlbcEncoder() = default;

    void Start() override;
    void Stop() override;
    void EndTalkSpurt() override { marker_ = true; }

  private:
    void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) override;

    IlbcEncoderState coder_;
    FrameGatherer frames_{kIlbcFrameSamples};
    std::uint32_t running_ = kIlbcFrameSamples;
    bool marker_ = true;
};

class CIlbcDecoder final : public CCodecDecoderBase {
  public:
    CIlbcDecoder() = default;

    void Start() override;
    void Stop() override;

  private:
    void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) override;
    // One block, decoded from the frame or, without one, concealed; false when the coder failed.
    bool DecodeBlock(std::span<const std::uint8_t> frame, int mode);

    IlbcDecoderState coder_;
    std::optional<std::uint32_t> expected_;
};

}  // namespace ringwell
