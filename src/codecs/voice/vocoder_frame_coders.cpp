#include "codecs/voice/vocoder_frame_coders.h"

#include "codecs/voice/voice_complexity.h"

namespace ringwell {

bool Lpc10FrameCoder::EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
    if (frame.size() < kLpc10FrameSamples || out.size() < kLpc10FrameBytes) return false;
    return encoder_.EncodeFrame(frame.first<kLpc10FrameSamples>(), out.first<kLpc10FrameBytes>()) ==
           static_cast<int>(kLpc10FrameBytes);
}

bool Lpc10FrameCoder::DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) {
    if (frame.size() < kLpc10FrameBytes || out.size() < kLpc10FrameSamples) return false;
    return decoder_.DecodeFrame(frame.first<kLpc10FrameBytes>(), out.first<kLpc10FrameSamples>()) ==
           static_cast<int>(kLpc10FrameSamples);
}

bool LpcFrameCoder::EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
    if (frame.size() < kLpcFrameSamples || out.size() < kLpcFrameBytes) return false;
    return encoder_.EncodeFrame(frame.first<kLpcFrameSamples>(), out.first<kLpcFrameBytes>()) ==
           static_cast<int>(kLpcFrameBytes);
}

bool LpcFrameCoder::DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) {
    if (frame.size() < kLpcFrameBytes || out.size() < kLpcFrameSamples) return false;
    return decoder_.DecodeFrame(frame.first<kLpcFrameBytes>(), out.first<kLpcFrameSamples>()) ==
           static_cast<int>(kLpcFrameSamples);
}

bool OpenLpcFrameCoder::EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
    if (frame.size() < encoder_.FrameLength() || out.size() < kOpenLpcFrameBytes) return false;
    encoder_.EncodeFrame(frame.first(encoder_.FrameLength()), out.first<kOpenLpcFrameBytes>());
    return true;
}

bool OpenLpcFrameCoder::DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) {
    if (frame.size() < kOpenLpcFrameBytes || out.size() < decoder_.FrameLength()) return false;
    decoder_.DecodeFrame(frame.first<kOpenLpcFrameBytes>(), out.first(decoder_.FrameLength()));
    return true;
}

bool CelpFrameCoder::EncodeFrame(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
    if (frame.size() < encoder_.FrameLength() || out.size() < kCelpFrameBytes) return false;
    encoder_.EncodeFrame(frame.first(encoder_.FrameLength()), out.first<kCelpFrameBytes>());
    return true;
}

bool CelpFrameCoder::DecodeFrame(std::span<const std::uint8_t> frame, std::span<std::int16_t> out) {
    if (frame.size() < kCelpFrameBytes || out.size() < decoder_.FrameLength()) return false;
    decoder_.DecodeFrame(frame.first<kCelpFrameBytes>(), out.first(decoder_.FrameLength()));
    return true;
}

void CelpFrameCoder::ApplyComplexity() { encoder_.SetSearchCount(VoiceComplexity().celpSearchCount); }

}  // namespace ringwell
