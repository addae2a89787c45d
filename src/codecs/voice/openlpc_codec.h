// The lowest-rate LPC vocoder: a frame of 320 or 250 samples becomes 7 bytes (pitch, gain with two voicing
// flags, ten reflection coefficients in 38 bits), resynthesised half a frame at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/voice/lpc_analysis.h"

namespace ringwell {

inline constexpr std::size_t kOpenLpcFrameBytes = 7;

class OpenLpcEncoder {
  public:
    explicit OpenLpcEncoder(std::size_t frameLength) { Init(frameLength); }
    void Init(std::size_t frameLength);
    [[nodiscard]] std::size_t FrameLength() const { return n_; }
    // samples holds one frame; returns 7.
    int EncodeFrame(std::span<const std::int16_t> samples, std::span<std::uint8_t, kOpenLpcFrameBytes> frame);

  private:
    std::size_t n_ = 0;
    std::size_t m_ = 0;
    std::vector<float> buffer_;   // the last M filtered samples
    std::vector<float> lowpass_;  // the last M + N / 2 low-passed samples, for two half-frame windows
    std::vector<float> window_;
    std::array<float, 2> hpIn_{}, hpOut_{};
    std::array<float, 2> lpOut_{};
    std::array<float, 2> emphasisIn_{}, emphasisOut_{};

    float HalfPitch(std::span<const float> lowpassed) const;
};

class OpenLpcDecoder {
  public:
    explicit OpenLpcDecoder(std::size_t frameLength) { Init(frameLength); }
    void Init(std::size_t frameLength);
    [[nodiscard]] std::size_t FrameLength() const { return n_; }
    // samples has room for one frame; returns the frame length.
    int DecodeFrame(std::span<const std::uint8_t, kOpenLpcFrameBytes> frame, std::span<std::int16_t> samples);

  private:
    std::size_t n_ = 0;
    std::size_t m_ = 0;
    float pitch_ = 0.0F;
    float gain_ = 0.0F;
    std::array<float, kLpcOrder> k_{};
    SynthesisLattice lattice_;
    float excitation_ = 0.0F;
    int countdown_ = 0;
    NoiseSource15 noise_;
};

inline void OpenLpcEncoderInit(OpenLpcEncoder& state, std::size_t frameLength) { state.Init(frameLength); }
inline void OpenLpcDecoderInit(OpenLpcDecoder& state, std::size_t frameLength) { state.Init(frameLength); }
inline int OpenLpcEncodeFrame(std::span<const std::int16_t> samples,
                              std::span<std::uint8_t, kOpenLpcFrameBytes> frame, OpenLpcEncoder& state) {
    return state.EncodeFrame(samples, frame);
}
inline int OpenLpcDecodeFrame(std::span<const std::uint8_t, kOpenLpcFrameBytes> frame,
                              std::span<std::int16_t> samples, OpenLpcDecoder& state) {
    return state.DecodeFrame(frame, samples);
}

}  // namespace ringwell
