// The 2400 bit/s LPC-10 vocoder: 180 samples become 54 bits (pitch and two voicing decisions, energy, ten
// reflection coefficients and an alternating synchronisation bit), resynthesised from pulses or noise.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/voice/lpc_analysis.h"

namespace ringwell {

inline constexpr std::size_t kLpc10FrameSamples = 180;
inline constexpr std::size_t kLpc10FrameBytes = 7;

// The frame's fields before they are packed.
struct Lpc10Parameters {
    unsigned pitchCode = 0;                // 7 bits: 0-3 voicing only, 4-63 a pitch of a fully voiced frame
    unsigned energyCode = 0;               // 5 bits
    std::array<unsigned, kLpcOrder> rc{};  // 5, 5, 5, 5, 4, 4, 4, 4, 3, 2 bits
    unsigned sync = 0;                     // 1 bit
};

void Lpc10Pack(const Lpc10Parameters& p, std::span<std::uint8_t, kLpc10FrameBytes> frame);
[[nodiscard]] Lpc10Parameters Lpc10Unpack(std::span<const std::uint8_t, kLpc10FrameBytes> frame);

class Lpc10EncoderState {
  public:
    Lpc10EncoderState() { Init(); }
    void Init();
    // Returns 7.
    int EncodeFrame(std::span<const std::int16_t, kLpc10FrameSamples> samples,
                    std::span<std::uint8_t, kLpc10FrameBytes> frame);

  private:
    static constexpr std::size_t kHistory = 2 * kLpc10FrameSamples;
    std::array<float, 2> w_{}, u_{};  // high-pass sections
    float emphasisMemory_ = 0.0F;
    std::array<float, 2> lowMemory_{};
    std::array<float, kHistory> speech_{};  // high-passed
    std::array<float, kHistory> emphasised_{};
    std::array<float, kHistory> lowpassed_{};
    unsigned sync_ = 0;
};

class Lpc10DecoderState {
  public:
    Lpc10DecoderState() { Init(); }
    void Init();
    // Returns 180.
    int DecodeFrame(std::span<const std::uint8_t, kLpc10FrameBytes> frame,
                    std::span<std::int16_t, kLpc10FrameSamples> samples);

  private:
    int lastPitch_ = 60;
    int countdown_ = 0;
    float gain_ = 0.0F;
    std::array<float, kLpcOrder> k_{};
    SynthesisLattice lattice_;
    float deemphasis_ = 0.0F;
    bool firstFrame_ = true;
};

inline int Lpc10EncodeFrame(std::span<const std::int16_t, kLpc10FrameSamples> samples,
                            std::span<std::uint8_t, kLpc10FrameBytes> frame, Lpc10EncoderState& state) {
    return state.EncodeFrame(samples, frame);
}
inline int Lpc10DecodeFrame(std::span<const std::uint8_t, kLpc10FrameBytes> frame,
                            std::span<std::int16_t, kLpc10FrameSamples> samples, Lpc10DecoderState& state) {
    return state.DecodeFrame(frame, samples);
}

// Draws of the noise generator that every LPC-10 decoder of the process shares.
[[nodiscard]] std::int16_t Lpc10NoiseDraw();

}  // namespace ringwell
