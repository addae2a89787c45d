// The common form of every encoder and decoder that the codec manager makes for a line: a counted component
// that is given its line, its stream tag and its sink, started, fed, stopped and released.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "components/codec_manager_interface.h"
#include "components/line_id.h"
#include "core/thread/component.h"

namespace ringwell {

// A component of this form answers only for IVsUnknown: the codec manager keeps the codec pointer itself.
class ICodecDecoder : public virtual IVsUnknown {
  public:
    // The sink is not counted: the manager that owns the decoder outlives it.
    virtual void Init(LineId line, std::uint32_t streamTag, IDecodedSampleSink* sink) = 0;
    // Starting again resets the decoder.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // One received payload whose first sample has the RTP timestamp; nothing of it is kept.
    virtual void Decode(std::uint32_t timestamp, std::span<const std::uint8_t> payload) = 0;

  protected:
    ~ICodecDecoder() override = default;
};

class ICodecEncoder : public virtual IVsUnknown {
  public:
    virtual void Init(LineId line, std::uint32_t streamTag, IEncodedPacketSink* sink) = 0;
    // Does nothing when already started.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // 16-bit samples at 8000 a second; `skippedSamples` were held back as silence before them and move the
    // RTP timestamp on. Nothing of the samples is kept beyond what a frame in hand needs.
    virtual void Encode(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) = 0;
    // The next packet sent begins a talk spurt and carries the marker.
    virtual void EndTalkSpurt() = 0;

  protected:
    ~ICodecEncoder() override = default;
};

// What every decoder keeps besides its codec state.
class CCodecDecoderBase : public CVsSimpleComponent, public ICodecDecoder {
  public:
    void Init(LineId line, std::uint32_t streamTag, IDecodedSampleSink* sink) override {
        line_ = line;
        streamTag_ = streamTag;
        sink_ = sink;
    }
    void Decode(std::uint32_t timestamp, std::span<const std::uint8_t> payload) final {
        if (sink_ == nullptr || !started_ || payload.empty()) return;
        DecodePayload(timestamp, payload);
    }

    [[nodiscard]] bool IsStarted() const { return started_; }
    [[nodiscard]] std::uint32_t GetStreamTag() const { return streamTag_; }

  protected:
    ~CCodecDecoderBase() override { sink_ = nullptr; }

    virtual void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) = 0;

    void SendSamples(SampleBlock samples) {
        if (sink_ != nullptr) sink_->OnDecodedSamples(line_, std::move(samples));
    }
    void SendGap(std::uint32_t count) { SendSamples(SampleBlock::Gap(count)); }

    bool started_ = false;

  private:
    IDecodedSampleSink* sink_ = nullptr;
    LineId line_;
    std::uint32_t streamTag_ = 0;
};

// What every encoder keeps besides its codec state.
class CCodecEncoderBase : public CVsSimpleComponent, public ICodecEncoder {
  public:
    void Init(LineId line, std::uint32_t streamTag, IEncodedPacketSink* sink) override {
        line_ = line;
        streamTag_ = streamTag;
        sink_ = sink;
    }
    void Encode(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) final {
        if (sink_ == nullptr || !started_ || samples.empty()) return;
        EncodeSamples(samples, skippedSamples);
    }

    [[nodiscard]] bool IsStarted() const { return started_; }
    [[nodiscard]] std::uint32_t GetStreamTag() const { return streamTag_; }

  protected:
    ~CCodecEncoderBase() override { sink_ = nullptr; }

    virtual void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) = 0;

    void SendPacket(std::uint32_t timestamp, PayloadType payloadType, CVsBuffer data, bool marker) {
        if (sink_ != nullptr) sink_->OnEncodedPacket(line_, timestamp, payloadType, std::move(data), marker);
    }

    bool started_ = false;

  private:
    IEncodedPacketSink* sink_ = nullptr;
    LineId line_;
    std::uint32_t streamTag_ = 0;
};

}  // namespace ringwell
