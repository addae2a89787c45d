#include "codecs/voice/gsm_frame_coder.h"

#include "codecs/voice/voice_complexity.h"

namespace ringwell {

bool GsmFrameCoder::EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
    if (frame.size() < kGsmFrameSamples || out.size() < kGsmFrameBytes) return false;
    return GsmEncodeFrame(state_, frame.first<kGsmFrameSamples>(), out.first<kGsmFrameBytes>()) ==
           kGsmFrameBytes;
}

bool GsmFrameCoder::DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) {
    if (frame.size() < kGsmFrameBytes || out.size() < kGsmFrameSamples) return false;
    return GsmDecodeFrame(state_, frame.first<kGsmFrameBytes>(), out.first<kGsmFrameSamples>()) ==
           kGsmFrameSamples;
}

void GsmFrameCoder::ApplyComplexity() {
    const int reduced = VoiceComplexity().gsmReducedLagSearch;
    GsmSetOption(state_, kGsmOptionReducedLagSearch, &reduced);
}

}  // namespace ringwell
