// The library's LPC vocoders seen as frame codecs: each holds its encoder and its decoder, and a reset puts
// the decoder back to its starting condition.
#pragma once

#include "codecs/voice/celp_codec.h"
#include "codecs/voice/lpc10_codec.h"
#include "codecs/voice/lpc48_codec.h"
#include "codecs/voice/openlpc_codec.h"
#include "codecs/voice/voice_frame_coder.h"

namespace ringwell {

class Lpc10FrameCoder final : public VoiceFrameCoder {
  public:
    bool EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) override;
    bool DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) override;
    void Reset() override { decoder_.Init(); }

  private:
    Lpc10EncoderState encoder_;
    Lpc10DecoderState decoder_;
};

class LpcFrameCoder final : public VoiceFrameCoder {
  public:
    bool EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) override;
    bool DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) override;
    void Reset() override { decoder_.Init(); }

  private:
    LpcEncoder encoder_;
    LpcDecoder decoder_;
};

class OpenLpcFrameCoder final : public VoiceFrameCoder {
  public:
    explicit OpenLpcFrameCoder(std::size_t frameLength) : encoder_(frameLength), decoder_(frameLength) {}
    bool EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) override;
    bool DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) override;
    void Reset() override { decoder_.Init(decoder_.FrameLength()); }

  private:
    OpenLpcEncoder encoder_;
    OpenLpcDecoder decoder_;
};

class CelpFrameCoder final : public VoiceFrameCoder {
  public:
    explicit CelpFrameCoder(std::size_t frameLength) : encoder_(frameLength), decoder_(frameLength) {}
    bool EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) override;
    bool DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) override;
    void Reset() override { decoder_.Init(decoder_.FrameLength()); }
    void ApplyComplexity() override;

  private:
    CelpEncoderState encoder_;
    CelpDecoderState decoder_;
};

}  // namespace ringwell
