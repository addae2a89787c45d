// The encoder of a line whose send type has no codec: it takes frames and sends nothing.
#pragma once

#include "media/codec/codec_component.h"

namespace ringwell {

class CNullEncoder final : public CCodecEncoderBase {
  public:
    void Start() override { started_ = true; }
    void Stop() override { started_ = false; }
    void EndTalkSpurt() override {}

  private:
    void EncodeSamples(std::span<const std::int16_t>, std::uint32_t) override {}
};

}  // namespace ringwell
