#include "codecs/standard/g729_codec.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

namespace ringwell {
namespace {

constexpr std::uint8_t kNoVoiceActivityDetection = 0;

}  // namespace

void G729EncoderState::Close::operator()(bcg729EncoderChannelContextStruct_struct* context) const {
    closeBcg729EncoderChannel(context);
}

void G729DecoderState::Close::operator()(bcg729DecoderChannelContextStruct_struct* context) const {
    closeBcg729DecoderChannel(context);
}

G729EncoderState::G729EncoderState() : context_(initBcg729EncoderChannel(kNoVoiceActivityDetection)) {}

G729DecoderState::G729DecoderState() : context_(initBcg729DecoderChannel()) {}

void G729ResetEncoderState(G729EncoderState& state) {
    state.context_.reset();
    state.context_.reset(initBcg729EncoderChannel(kNoVoiceActivityDetection));
}

bool G729EncodeSpeechFrame(G729EncoderState& state, std::span<const std::int16_t, kG729FrameSamples> in,
                           std::span<std::uint8_t, kG729FrameBytes> out) {
    if (!state.context_) return false;
    std::uint8_t length = 0;
    bcg729Encoder(state.context_.get(), in.data(), out.data(), &length);
    return length == kG729FrameBytes;
}

void G729InitDecoderState(G729DecoderState& state) {
    state.context_.reset();
    state.context_.reset(initBcg729DecoderChannel());
}

bool G729DecodeSpeechFrame(G729DecoderState& state, std::span<const std::uint8_t, kG729FrameBytes> frame,
                           bool badFrame, std::span<std::int16_t, kG729FrameSamples> out) {
    if (!state.context_) return false;
    bcg729Decoder(state.context_.get(), frame.data(), kG729FrameBytes, badFrame ? 1 : 0, 0, 0, out.data());
    return true;
}

}  // namespace ringwell
