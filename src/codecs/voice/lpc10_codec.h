// The 2400 bit/s LPC-10e vocoder of US Federal Standard 1015, in its floating-point reference form and
// without the standard's error protection: 180 samples become 54 bits, packed least significant bit first
// in the standard's transmission order, the alternating synchronisation bit last.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct lpc10_encode_state_s;
struct lpc10_decode_state_s;

namespace ringwell {

inline constexpr std::size_t kLpc10FrameSamples = 180;
inline constexpr std::size_t kLpc10FrameBytes = 7;

class Lpc10EncoderState {
  public:
    // Throws std::bad_alloc when the coder's state cannot be had.
    Lpc10EncoderState();
    // Back to a new encoder's state: the next frame's synchronisation bit is 0.
    void Init();
    // Returns 7.
    int EncodeFrame(std::span<const std::int16_t, kLpc10FrameSamples> samples,
                    std::span<std::uint8_t, kLpc10FrameBytes> frame);

  private:
    struct Release {
        void operator()(lpc10_encode_state_s* state) const;
    };
    std::unique_ptr<lpc10_encode_state_s, Release> state_;
};

class Lpc10DecoderState {
  public:
    // Throws std::bad_alloc when the coder's state cannot be had.
    Lpc10DecoderState();
    // Back to a new decoder's state; the noise generator, which every decoder shares, runs on.
    void Init();
    // Returns 180.
    int DecodeFrame(std::span<const std::uint8_t, kLpc10FrameBytes> frame,
                    std::span<std::int16_t, kLpc10FrameSamples> samples);

  private:
    struct Release {
        void operator()(lpc10_decode_state_s* state) const;
    };
    std::unique_ptr<lpc10_decode_state_s, Release> state_;
    long lastSample_ = 0;  // the previous frame's last sample before clamping
};

inline int Lpc10EncodeFrame(std::span<const std::int16_t, kLpc10FrameSamples> samples,
                            std::span<std::uint8_t, kLpc10FrameBytes> frame, Lpc10EncoderState& state) {
    return state.EncodeFrame(samples, frame);
}
inline int Lpc10DecodeFrame(std::span<const std::uint8_t, kLpc10FrameBytes> frame,
                            std::span<std::int16_t, kLpc10FrameSamples> samples, Lpc10DecoderState& state) {
    return state.DecodeFrame(frame, samples);
}

}  // namespace ringwell
