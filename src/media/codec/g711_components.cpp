#include "media/codec/g711_components.h"

#include <algorithm>

#include "codecs/voice/g711.h"
#include "media/codec/timestamp_gap.h"

namespace ringwell {

std::uint32_t G711SamplesPerFrame(bool uLaw, const CodecComponentSettings& settings) {
    const std::uint32_t stored = uLaw ? settings.g711uSamplesPerFrame : settings.g711aSamplesPerFrame;
    return stored != 0 ? stored : CodecComponentSettings::kDefaultG711SamplesPerFrame;
}

CG711Encoder::CG711Encoder(bool uLaw, std::uint32_t /*frameSize*/, const CodecComponentSettings& settings)
    : uLaw_(uLaw),
      samplesPerFrame_(G711SamplesPerFrame(uLaw, settings)),
      frames_(samplesPerFrame_),
      coded_(samplesPerFrame_) {}

void CG711Encoder::Start() {
    if (started_) return;
    Stop();
    packet_.Begin(samplesPerFrame_);
    started_ = true;
}

void CG711Encoder::Stop() {
    started_ = false;
    packet_.Clear();
}

void CG711Encoder::EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) {
    packet_.Skip(skippedSamples);
    // A whole frame with nothing in hand goes straight to the coder; otherwise the buffer keeps the order.
    if (samples.size() == samplesPerFrame_ && frames_.Empty()) {
        AddFrame(samples);
        return;
    }
    frames_.Add(samples, [this](std::span<const std::int16_t> frame) { AddFrame(frame); });
}

void CG711Encoder::AddFrame(std::span<const std::int16_t> frame) {
    const int count = static_cast<int>(frame.size());
    if (uLaw_)
        UlawEncodeBuffer(frame.data(), coded_.data(), count);
    else
        AlawEncodeBuffer(frame.data(), coded_.data(), count);
    auto packet =
        packet_.AddFrame(std::span(coded_).first(frame.size()), static_cast<std::uint32_t>(count), 1);
    if (packet) SendPacket(packet->timestamp, Type(), std::move(packet->data), packet->marker);
}

void CG711Encoder::EndTalkSpurt() {
    frames_.Clear();
    if (auto packet = packet_.TakePartial(); packet && IsStarted())
        SendPacket(packet->timestamp, Type(), std::move(packet->data), packet->marker);
    packet_.SetMarker();
}

CG711Decoder::CG711Decoder(bool uLaw, std::uint32_t /*frameSize*/, const CodecComponentSettings& settings)
    : uLaw_(uLaw), samplesPerFrame_(G711SamplesPerFrame(uLaw, settings)) {}

void CG711Decoder::Start() {
    Stop();
    started_ = true;
}

void CG711Decoder::Stop() { started_ = false; }

void CG711Decoder::DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) {
    for (std::uint32_t missing = SamplesToFill(expected_, timestamp); missing != 0;) {
        const std::uint32_t notice = std::min(missing, samplesPerFrame_);
        SendGap(notice);
        missing -= notice;
    }
    std::vector<std::int16_t> samples(payload.size());
    const int count = static_cast<int>(samples.size());
    if (uLaw_)
        UlawDecodeBuffer(payload.data(), samples.data(), count);
    else
        AlawDecodeBuffer(payload.data(), samples.data(), count);
    expected_ = timestamp + static_cast<std::uint32_t>(payload.size());
    SendSamples(SampleBlock(std::move(samples)));
}

}  // namespace ringwell
