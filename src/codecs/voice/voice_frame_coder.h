// The per-codec state of a frame codec: it turns a fixed number of samples into a fixed number of bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ringwell {

class VoiceFrameCoder {
  public:
    virtual ~VoiceFrameCoder() = default;
    // frame holds one frame of samples, out the codec's bytes a frame; false when nothing was written.
    virtual bool EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) = 0;
    virtual bool DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) = 0;
    // Back to the starting condition, as after a loss.
    virtual void Reset() = 0;
    // The library-wide complexity, given to an encoder before every packet or run.
    virtual void ApplyComplexity() {}
};

}  // namespace ringwell
