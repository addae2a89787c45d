// The 4.8 kbit/s LPC vocoder: 160 samples become 12 bytes (pitch, gain and ten reflection coefficients),
// resynthesised from pulses or noise through an all-pole lattice.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/voice/lpc_analysis.h"

namespace ringwell {

inline constexpr std::size_t kLpcFrameSamples = 160;
inline constexpr std::size_t kLpcFrameBytes = 12;

class LpcEncoder {
  public:
    LpcEncoder() { Init(); }
    void Init();
    // Returns 12.
    int EncodeFrame(std::span<const std::int16_t, kLpcFrameSamples> samples,
                    std::span<std::uint8_t, kLpcFrameBytes> frame);

  private:
    static constexpr std::size_t kBuffer = 240;
    std::array<float, kBuffer> analysis_{};
    std::array<float, kBuffer> pitch_{};
    std::vector<float> window_;
    float u_ = 0.0F;               // first low-pass stage
    float v1_ = 0.0F, v2_ = 0.0F;  // second stage outputs
    double p_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    unsigned voicing_ = 0;  // bit 0 the last frame, bit 1 the one before

    double Pitch();
};

class LpcDecoder {
  public:
    LpcDecoder() { Init(); }
    void Init();
    // Returns 160. The decoder plays the previous frame's parameters and keeps the new ones.
    int DecodeFrame(std::span<const std::uint8_t, kLpcFrameBytes> frame,
                    std::span<std::int16_t, kLpcFrameSamples> samples);

  private:
    float pitch_ = 0.0F;
    float amplitude_ = 0.0F;
    std::array<float, kLpcOrder> k_{};
    SynthesisLattice lattice_;
    int countdown_ = 0;
    NoiseSource15 noise_;
};

inline void LpcEncoderInit(LpcEncoder& state) { state.Init(); }
inline void LpcDecoderInit(LpcDecoder& state) { state.Init(); }
inline int LpcEncodeFrame(std::span<const std::int16_t, kLpcFrameSamples> samples,
                          std::span<std::uint8_t, kLpcFrameBytes> frame, LpcEncoder& state) {
    return state.EncodeFrame(samples, frame);
}
inline int LpcDecodeFrame(std::span<const std::uint8_t, kLpcFrameBytes> frame,
                          std::span<std::int16_t, kLpcFrameSamples> samples, LpcDecoder& state) {
    return state.DecodeFrame(frame, samples);
}

}  // namespace ringwell
