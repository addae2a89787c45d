// The proxy through which other threads call the codec manager: each call is queued to the audio and
// codec thread.
#pragma once

#include "components/codec_manager_interface.h"
#include "components/thread_proxy.h"

namespace ringwell {

class CodecManagerProxy final : public ThreadProxy<ICodecManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void StartLineCodecs(LineId line, PayloadType payloadType, std::uint32_t frameValue,
                         std::uint32_t streamTag) override {
        Post(&ICodecManager::StartLineCodecs, line, payloadType, frameValue, streamTag);
    }
    void StopLineCodecs(LineId line) override { Post(&ICodecManager::StopLineCodecs, line); }
    void DecodePacket(LineId line, PayloadType payloadType, std::uint32_t timestamp,
                      CVsBuffer payload) override {
        Post(&ICodecManager::DecodePacket, line, payloadType, timestamp, std::move(payload));
    }
    void EncodeFrame(LineId line, SampleBlock samples, std::uint32_t skippedSamples) override {
        Post(&ICodecManager::EncodeFrame, line, std::move(samples), skippedSamples);
    }
    void EndTalkSpurt(LineId line) override { Post(&ICodecManager::EndTalkSpurt, line); }
};

}  // namespace ringwell
