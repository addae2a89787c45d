// G.729 (8 kbit/s CS-ACELP): 80 samples to one 10-byte frame and back. Every encoder and decoder keeps a
// state of its own, so lines and conference members never disturb one another.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct bcg729EncoderChannelContextStruct_struct;
struct bcg729DecoderChannelContextStruct_struct;

namespace ringwell {

inline constexpr int kG729FrameSamples = 80;
inline constexpr int kG729FrameBytes = 10;

class G729EncoderState {
  public:
    G729EncoderState();

  private:
    friend void G729ResetEncoderState(G729EncoderState& state);
    friend bool G729EncodeSpeechFrame(G729EncoderState& state,
                                      std::span<const std::int16_t, kG729FrameSamples> in,
                                      std::span<std::uint8_t, kG729FrameBytes> out);
    struct Close {
        void operator()(bcg729EncoderChannelContextStruct_struct* context) const;
    };
    std::unique_ptr<bcg729EncoderChannelContextStruct_struct, Close> context_;
};

class G729DecoderState {
  public:
    G729DecoderState();

  private:
    friend void G729InitDecoderState(G729DecoderState& state);
    friend bool G729DecodeSpeechFrame(G729DecoderState& state,
                                      std::span<const std::uint8_t, kG729FrameBytes> frame, bool badFrame,
                                      std::span<std::int16_t, kG729FrameSamples> out);
    struct Close {
        void operator()(bcg729DecoderChannelContextStruct_struct* context) const;
    };
    std::unique_ptr<bcg729DecoderChannelContextStruct_struct, Close> context_;
};

// Back to the starting condition (a new state starts there too).
void G729ResetEncoderState(G729EncoderState& state);
// false when the state could not be made; out is then untouched.
bool G729EncodeSpeechFrame(G729EncoderState& state, std::span<const std::int16_t, kG729FrameSamples> in,
                           std::span<std::uint8_t, kG729FrameBytes> out);

void G729InitDecoderState(G729DecoderState& state);
// badFrame asks the decoder to conceal a lost frame; frame is then not read.
bool G729DecodeSpeechFrame(G729DecoderState& state, std::span<const std::uint8_t, kG729FrameBytes> frame,
                           bool badFrame, std::span<std::int16_t, kG729FrameSamples> out);

}  // namespace ringwell
