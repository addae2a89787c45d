// What the audio and RTP managers ask of the codec manager: the codecs of a line, speech to encode and
// payloads to decode. Every operation runs on the audio and codec thread and takes over its buffers.
#pragma once

#include <cstdint>

#include "components/line_id.h"
#include "components/payload_type.h"
#include "components/sample_block.h"
#include "core/memory/vs_buffer.h"
#include "core/thread/component.h"

namespace ringwell {

class ICodecManager : public virtual IVsUnknown {
  public:
    // {3342E2F7-B997-4ea1-AA5F-978BB1FC2A44}
    static constexpr Guid kIid =
        Guid::FromFields(0x3342E2F7, 0xB997, 0x4EA1, {0xAA, 0x5F, 0x97, 0x8B, 0xB1, 0xFC, 0x2A, 0x44});

    // `frameValue` is the negotiated frame parameter, `streamTag` the caller's own value, compared and
    // handed to the codec objects.
    virtual void StartLineCodecs(LineId line, PayloadType payloadType, std::uint32_t frameValue,
                                 std::uint32_t streamTag) = 0;
    virtual void StopLineCodecs(LineId line) = 0;
    // `timestamp` is the payload's RTP timestamp in samples.
    virtual void DecodePacket(LineId line, PayloadType payloadType, std::uint32_t timestamp,
                              CVsBuffer payload) = 0;
    // `skippedSamples` were held back as silence since the previous frame.
    virtual void EncodeFrame(LineId line, SampleBlock samples, std::uint32_t skippedSamples) = 0;
    virtual void EndTalkSpurt(LineId line) = 0;

  protected:
    ~ICodecManager() override = default;
};

// Where a line's decoders put what they decode. Called on the codec manager's own thread only.
class IDecodedSampleSink {
  public:
    virtual void OnDecodedSamples(LineId line, SampleBlock samples) = 0;

  protected:
    ~IDecodedSampleSink() = default;
};

// Where a line's encoder puts each finished packet. Called on the codec manager's own thread only.
class IEncodedPacketSink {
  public:
    virtual void OnEncodedPacket(LineId line, std::uint32_t timestamp, PayloadType payloadType,
                                 CVsBuffer data, bool marker) = 0;

  protected:
    ~IEncodedPacketSink() = default;
};

}  // namespace ringwell
