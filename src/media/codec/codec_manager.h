// The codec manager: for each line with media it keeps one encoder for the type the line sends and one
// decoder for every codec of the configured list, so that the far end may switch among them. Captured
// frames go to the encoder and on to the RTP manager; received payloads go to the decoder of their type and
// on to the audio manager. It runs on the audio and codec thread and is reached through its proxy.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "components/audio_manager_interface.h"
#include "components/codec_manager_interface.h"
#include "components/proxies/codec_manager_proxy.h"
#include "components/rtp_manager_interface.h"
#include "components/thread_component.h"
#include "media/codec/codec_component.h"
#include "media/codec/codec_manager_settings.h"

namespace ringwell {

class CCodecManager final : public CVsThreadComponent,
                            public ICodecManager,
                            public IDecodedSampleSink,
                            public IEncodedPacketSink {
  public:
    // The settings are read each time a line's codecs are made.
    explicit CCodecManager(CodecSettingsReader readSettings = ReadCodecManagerSettings);

    [[nodiscard]] ICodecManager& Proxy() { return proxy_; }

    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;

    void StartLineCodecs(LineId line, PayloadType payloadType, std::uint32_t frameValue,
                         std::uint32_t streamTag) override;
    void StopLineCodecs(LineId line) override;
    void DecodePacket(LineId line, PayloadType payloadType, std::uint32_t timestamp,
                      CVsBuffer payload) override;
    void EncodeFrame(LineId line, SampleBlock samples, std::uint32_t skippedSamples) override;
    void EndTalkSpurt(LineId line) override;

    void OnDecodedSamples(LineId line, SampleBlock samples) override;
    void OnEncodedPacket(LineId line, std::uint32_t timestamp, PayloadType payloadType, CVsBuffer data,
                         bool marker) override;

    // What a line has, for those who watch the manager work.
    struct LineView {
        PayloadType payloadType = PayloadType::None;
        std::uint32_t streamTag = 0;
        const ICodecEncoder* encoder = nullptr;
        // One for each entry of the codec list, null where the entry has no working codec.
        std::vector<const ICodecDecoder*> decoders;
    };
    [[nodiscard]] std::optional<LineView> ViewLine(LineId line) const;
    [[nodiscard]] bool IsStopping() const { return stopping_; }

  private:
    // The codecs of one line. A later start with the same type and tag only makes a missing encoder; one
    // with another type or tag replaces the whole record.
    struct LineCodecs {
        PayloadType payloadType = PayloadType::None;
        std::uint32_t streamTag = 0;
        std::uint32_t frameValue = 0;
        ComponentPtr<ICodecEncoder> encoder;
        // In the order of the codec list: the entry's type and its decoder, which may be null.
        std::vector<std::pair<PayloadType, ComponentPtr<ICodecDecoder>>> decoders;
    };

    ~CCodecManager() override = default;

    void MakeEncoder(LineId line, LineCodecs& codecs, const CodecComponentSettings& settings);
    static void StopCodecs(LineCodecs& codecs);

    CodecSettingsReader readSettings_;
    ComponentPtr<IAudioManager> audio_;
    ComponentPtr<IRtpManager> rtp_;
    bool stopping_ = false;
    std::unordered_map<LineId, LineCodecs> lines_;
    CodecManagerProxy proxy_{static_cast<ICodecManager&>(*this)};
};

}  // namespace ringwell
