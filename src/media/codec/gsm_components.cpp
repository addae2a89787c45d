#include "media/codec/gsm_components.h"

#include <algorithm>
#include <vector>

#include "codecs/voice/codec_registry.h"
#include "codecs/voice/voice_factories.h"
#include "media/codec/timestamp_gap.h"

namespace ringwell {
namespace {

std::unique_ptr<CVoiceCodec> MakeGsmCoder(VoiceCodecDirection direction) {
    return CreateVoiceCodec(CodecFindById(static_cast<int>(VoiceCodecId::Gsm)), direction, nullptr);
}

void Close(std::unique_ptr<CVoiceCodec>& coder) {
    if (!coder) return;
    coder->Flush();
    coder.reset();
}

}  // namespace

CGsmEncoder::~CGsmEncoder() { Close(coder_); }

void CGsmEncoder::Start() {
    if (started_) return;
    Stop();
    coder_ = MakeGsmCoder(VoiceCodecDirection::Encode);
    if (!coder_) return;
    packet_.Begin(kGsmFrameSamples);
    frames_.Clear();
    started_ = true;
}

void CGsmEncoder::Stop() {
    started_ = false;
    frames_.Clear();
    Close(coder_);
    packet_.Clear();
    packet_.ClearRunningTimestamp();
}

void CGsmEncoder::EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) {
    packet_.Skip(skippedSamples);
    frames_.Add(samples, [this](std::span<const std::int16_t> frame) {
        std::array<std::uint8_t, kGsmFrameBytes> coded{};
        if (coder_->EncodeFrames(frame, coded) != kGsmFrameBytes) {
            packet_.Skip(kGsmFrameSamples);  // the frame is lost, its time is not
            return;
        }
        SendIfAny(packet_.AddFrame(coded, kGsmFrameSamples, 1));
    });
}

void CGsmEncoder::EndTalkSpurt() {
    SendIfAny(packet_.TakePartial());
    packet_.SetMarker();
}

void CGsmEncoder::SendIfAny(std::optional<BuiltPacket> packet) {
    if (packet) SendPacket(packet->timestamp, PayloadType::Gsm, std::move(packet->data), packet->marker);
}

CGsmDecoder::~CGsmDecoder() { Close(coder_); }

void CGsmDecoder::Start() {
    Stop();
    coder_ = MakeGsmCoder(VoiceCodecDirection::Decode);
    if (!coder_) return;
    expected_ = 0;
    started_ = true;
}

void CGsmDecoder::Stop() {
    started_ = false;
    Close(coder_);
}

void CGsmDecoder::DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) {
    // After a gap the coder starts afresh rather than carry on from speech that never came.
    const bool discontinuity = TimestampAfter(timestamp, expected_);
    expected_ = timestamp;
    for (std::size_t at = 0; at + kGsmFrameBytes <= payload.size(); at += kGsmFrameBytes) {
        std::vector<std::int16_t> samples(kGsmFrameSamples);
        // Each frame on its own: the coder is never shown bytes past the payload's end.
        if (coder_->DecodeFrames(discontinuity, payload.subspan(at, kGsmFrameBytes), samples) !=
            kGsmFrameSamples)
            return;
        expected_ += kGsmFrameSamples;
        SendSamples(SampleBlock(std::move(samples)));
    }
}

}  // namespace ringwell
