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

// What every encoder and decoder keeps besides its codec state: its line, its stream tag and its sink.
template <typename Interface, typename Sink>
class CCodecComponentBase : public CVsSimpleComponent, public Interface {
  public:
    void Init(LineId line, std::uint32_t streamTag, Sink* sink) override {
        line_ = line;
        streamTag_ = streamTag;
        sink_ = sink;
    }

    [[nodiscard]] bool IsStarted() const { return started_; }
    [[nodiscard]] std::uint32_t GetStreamTag() const { return streamTag_; }

  protected:
    ~CCodecComponentBase() override { sink_ = nullptr; }

    [[nodiscard]] Sink* GetSink() const { return sink_; }
    [[nodiscard]] LineId GetLine() const { return line_; }

    bool started_ = false;

  private:
    Sink* sink_ = nullptr;
    LineId line_;
    std::uint32_t streamTag_ = 0;
};

class CCodecDecoderBase : public CCodecComponentBase<ICodecDecoder, IDecodedSampleSink> {
  public:
    void Decode(std::uint32_t timestamp, std::span<const std::uint8_t> payload) final {
        if (GetSink() == nullptr || !started_ || payload.empty()) return;
        DecodePayload(timestamp, payload);
    }

  protected:
    ~CCodecDecoderBase() override = default;

    virtual void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) = 0;

    void SendSamples(SampleBlock samples) {
        if (GetSink() != nullptr) GetSink()->OnDecodedSamples(GetLine(), std::move(samples));
    }
    void SendGap(std::uint32_t count) { SendSamples(SampleBlock::Gap(count)); }
};

class CCodecEncoderBase : public CCodecComponentBase<ICodecEncoder, IEncodedPacketSink> {
  public:
    void Encode(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) final {
        if (GetSink() == nullptr || !started_ || samples.empty()) return;
        EncodeSamples(samples, skippedSamples);
    }

  protected:
    ~CCodecEncoderBase() override = default;

    virtual void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) = 0;

    void SendPacket(std::uint32_t timestamp, PayloadType payloadType, CVsBuffer data, bool marker) {
        if (GetSink() != nullptr)
            GetSink()->OnEncodedPacket(GetLine(), timestamp, payloadType, std::move(data), marker);
    }
};

}  // namespace ringwell
