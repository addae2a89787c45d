// The GSM coder seen as a frame codec of the voice codec library.
#pragma once

#include "codecs/voice/gsm_codec.h"
#include "codecs/voice/voice_frame_coder.h"

namespace ringwell {

class GsmFrameCoder final : public VoiceFrameCoder {
  public:
    bool EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) override;
    bool DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) override;
    void Reset() override { state_ = GsmState{}; }
    void ApplyComplexity() override;

  private:
    GsmState state_;
};

}  // namespace ringwell
