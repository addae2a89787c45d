#include "media/codec/ilbc_components.h"

#include <algorithm>
#include <vector>

#include "core/memory/vs_buffer.h"
#include "media/codec/sample_conversion.h"
#include "media/codec/timestamp_gap.h"

namespace ringwell {

void CIlbcEncoder::Start() {
    if (started_) return;
    Stop();
    coder_ = IlbcEncoderState{};
    if (!IlbcInitEncoderState(coder_, kIlbcMode30)) return;
    marker_ = true;
    running_ = kIlbcFrameSamples;
    frames_.Clear();
    started_ = true;
}

void CIlbcEncoder::Stop() { started_ = false; }

void CIlbcEncoder::EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) {
    running_ += skippedSamples;
    frames_.Add(samples, [this](std::span<const std::int16_t> frame) {
        std::array<float, kIlbcFrameSamples> in{};
        SamplesToFloat(frame, in);
        std::array<std::uint8_t, kIlbcFrameBytes> coded{};
        const int written = IlbcEncodeFrame(coded, in, coder_);
        auto data =
            written > 0
                ? CVsBuffer::CopyOf(std::as_bytes(std::span(coded).first(static_cast<std::size_t>(written))))
                : std::nullopt;
        if (data) {
            SendPacket(running_, PayloadType::Ilbc, std::move(*data), marker_);
            marker_ = false;
        }
        running_ += kIlbcFrameSamples;
    });
}

void CIlbcDecoder::Start() {
    Stop();
    coder_ = IlbcDecoderState{};
    if (!IlbcInitDecoderState(coder_, kIlbcMode30, true)) return;
    expected_.reset();
    started_ = true;
}

void CIlbcDecoder::Stop() { started_ = false; }

bool CIlbcDecoder::DecodeBlock(std::span<const std::uint8_t> frame, int mode) {
    std::array<float, kIlbcFrameSamples> block{};
    if (IlbcDecodeFrame(block, frame, coder_, mode) != static_cast<int>(kIlbcFrameSamples)) return false;
    std::vector<std::int16_t> samples(kIlbcFrameSamples);
    std::transform(block.begin(), block.end(), samples.begin(), FloatToSampleTruncated);
    SendSamples(SampleBlock(std::move(samples)));
    return true;
}

void CIlbcDecoder::DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) {
    // Frames that never came are concealed from what was heard before them, a bounded number of them.
    const std::uint32_t missing = SamplesToFill(expected_, timestamp);
    for (std::uint32_t filled = 0; filled < missing; filled += kIlbcFrameSamples)
        if (!DecodeBlock({}, kIlbcLostFrame)) break;

    // Every whole frame of the payload; bytes short of a frame are not speech this coder can read.
    std::uint32_t decoded = 0;
    for (std::size_t at = 0; at + kIlbcFrameBytes <= payload.size(); at += kIlbcFrameBytes) {
        if (!DecodeBlock(payload.subspan(at, kIlbcFrameBytes), kIlbcNormalFrame)) break;
        decoded += kIlbcFrameSamples;
    }
    expected_ = timestamp + decoded;
}

}  // namespace ringwell
