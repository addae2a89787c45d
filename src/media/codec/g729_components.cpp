#include "media/codec/g729_components.h"

#include <algorithm>

#include "media/codec/timestamp_gap.h"

namespace ringwell {

CG729Encoder::CG729Encoder(const CodecComponentSettings& settings)
    : framesPerPacket_(std::max<std::uint32_t>(settings.g729FramesPerPacket, 1)) {}

void CG729Encoder::Start() {
    if (started_) return;
    Stop();
    G729ResetEncoderState(coder_);
    packet_.Begin(kG729FrameSamples);
    started_ = true;
}

void CG729Encoder::Stop() {
    started_ = false;
    frames_.Clear();
    packet_.Clear();
    packet_.ClearRunningTimestamp();
}

void CG729Encoder::EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) {
    packet_.Skip(skippedSamples);
    frames_.Add(samples, [this](std::span<const std::int16_t> frame) {
        std::array<std::uint8_t, kG729FrameBytes> coded{};
        // A frame the coder refuses is dropped.
        if (!G729EncodeSpeechFrame(coder_, frame.first<kG729FrameSamples>(), coded)) return;
        SendIfAny(packet_.AddFrame(coded, kG729FrameSamples, framesPerPacket_));
    });
}

void CG729Encoder::EndTalkSpurt() {
    // The frames in hand end the spurt: they go now, rather than join the next spurt under a wrong
    // timestamp.
    SendIfAny(packet_.TakePartial());
    packet_.SetMarker();
}

void CG729Encoder::SendIfAny(std::optional<BuiltPacket> packet) {
    if (packet) SendPacket(packet->timestamp, PayloadType::G729, std::move(packet->data), packet->marker);
}

void CG729Decoder::Start() {
    Stop();
    G729InitDecoderState(coder_);
    expected_ = 0;
    started_ = true;
}

void CG729Decoder::Stop() { started_ = false; }

void CG729Decoder::DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) {
    for (int i = 0; i < kMostMissingFrames && TimestampAfter(timestamp, expected_); ++i) {
        SendGap(kG729FrameSamples);
        expected_ += kG729FrameSamples;
    }
    expected_ = timestamp;

    // Speech frames, and perhaps one silence description at the end, which is not decoded.
    std::size_t speech = payload.size();
    if (speech % kG729FrameBytes == kG729SilenceFrameBytes) speech -= kG729SilenceFrameBytes;
    if (speech % kG729FrameBytes != 0) return;

    for (std::size_t at = 0; at < speech; at += kG729FrameBytes) {
        std::vector<std::int16_t> samples(kG729FrameSamples);
        const auto frame = payload.subspan(at).first<kG729FrameBytes>();
        if (!G729DecodeSpeechFrame(coder_, frame, false, std::span<std::int16_t, kG729FrameSamples>(samples)))
            return;
        expected_ += kG729FrameSamples;
        SendSamples(SampleBlock(std::move(samples)));
    }
}

}  // namespace ringwell
