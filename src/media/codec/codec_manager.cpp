#include "media/codec/codec_manager.h"

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/work_dispatcher.h"
#include "media/codec/codec_factory.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kThreadStartedPhase = 1;
constexpr std::uint32_t kThreadStoppingPhase = 5;

std::span<const std::uint8_t> AsCodedBytes(const CVsBuffer& buffer) {
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()};
}

template <class I>
ComponentPtr<I> FindTarget(std::string_view name) {
    return ComponentPtr<I>(VsGetWorkDispatcher().FindNamedTargetAs<I>(name));
}

}  // namespace

CCodecManager::CCodecManager(CodecSettingsReader readSettings) : readSettings_(std::move(readSettings)) {
    AddProxy<ICodecManager>(proxy_, *this, kCodecManagerName);
}

std::int32_t CCodecManager::OnStart(std::uint32_t phase) {
    if (phase == kThreadStartedPhase) {
        VsTrace("Codec manager thread starting ...");
        rtp_ = FindTarget<IRtpManager>(kRtpManagerName);
        audio_ = FindTarget<IAudioManager>(kAudioManagerName);
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CCodecManager::OnStop(std::uint32_t phase) {
    if (phase == kThreadStoppingPhase) {
        stopping_ = true;
        rtp_.reset();
        audio_.reset();
    }
    return CVsThreadComponent::OnStop(phase);
}

void CCodecManager::MakeEncoder(LineId line, LineCodecs& codecs, const CodecComponentSettings& settings) {
    codecs.encoder = MakeLineEncoder(codecs.payloadType, codecs.frameValue, settings);
    if (!codecs.encoder) return;
    codecs.encoder->Init(line, codecs.streamTag, this);
    codecs.encoder->Start();
}

void CCodecManager::StartLineCodecs(LineId line, PayloadType payloadType, std::uint32_t frameValue,
                                    std::uint32_t streamTag) {
    if (stopping_) return;
    if (auto found = lines_.find(line); found != lines_.end()) {
        LineCodecs& existing = found->second;
        if (existing.payloadType == payloadType && existing.streamTag == streamTag) {
            // The running codecs keep their timestamps; only a missing encoder is made.
            if (!existing.encoder) {
                existing.frameValue = frameValue;
                MakeEncoder(line, existing, readSettings_().components);
            }
            return;
        }
        StopLineCodecs(line);
    }

    const CodecManagerSettings settings = readSettings_();
    LineCodecs codecs;
    codecs.payloadType = payloadType;
    codecs.streamTag = streamTag;
    codecs.frameValue = frameValue;
    MakeEncoder(line, codecs, settings.components);
    codecs.decoders.reserve(settings.codecList.size());
    for (const PayloadType type : settings.codecList) {
        auto decoder = MakeLineDecoder(type, frameValue, settings.components);
        if (decoder) {
            decoder->Init(line, streamTag, this);
            decoder->Start();
        }
        codecs.decoders.emplace_back(type, std::move(decoder));
    }
    lines_.insert_or_assign(line, std::move(codecs));
}

void CCodecManager::StopCodecs(LineCodecs& codecs) {
    if (codecs.encoder) {
        codecs.encoder->Stop();
        codecs.encoder.reset();
    }
    for (auto& [type, decoder] : codecs.decoders) {
        if (!decoder) continue;
        decoder->Stop();
        decoder.reset();
    }
    codecs.decoders.clear();
}

void CCodecManager::StopLineCodecs(LineId line) {
    if (stopping_) return;
    const auto found = lines_.find(line);
    if (found == lines_.end()) return;
    StopCodecs(found->second);
    lines_.erase(found);
}

void CCodecManager::DecodePacket(LineId line, PayloadType payloadType, std::uint32_t timestamp,
                                 CVsBuffer payload) {
    if (stopping_) return;
    const auto found = lines_.find(line);
    if (found == lines_.end()) return;
    // The first entry of the list with the type decides, as the list's own index look-up does.
    for (auto& [type, decoder] : found->second.decoders) {
        if (type != payloadType) continue;
        if (decoder) decoder->Decode(timestamp, AsCodedBytes(payload));
        return;
    }
}

void CCodecManager::EncodeFrame(LineId line, SampleBlock samples, std::uint32_t skippedSamples) {
    if (stopping_) return;
    const auto found = lines_.find(line);
    if (found == lines_.end() || !found->second.encoder) return;
    found->second.encoder->Encode(samples.samples(), skippedSamples);
}

void CCodecManager::EndTalkSpurt(LineId line) {
    if (stopping_) return;
    const auto found = lines_.find(line);
    if (found == lines_.end() || !found->second.encoder) return;
    found->second.encoder->EndTalkSpurt();
}

void CCodecManager::OnDecodedSamples(LineId line, SampleBlock samples) {
    if (stopping_ || !audio_) return;
    audio_->PlayFrame(line, std::move(samples));
}

void CCodecManager::OnEncodedPacket(LineId line, std::uint32_t timestamp, PayloadType payloadType,
                                    CVsBuffer data, bool marker) {
    if (stopping_ || !rtp_) return;
    rtp_->SendVoice(line, timestamp, payloadType, std::move(data), marker);
}

std::optional<CCodecManager::LineView> CCodecManager::ViewLine(LineId line) const {
    const auto found = lines_.find(line);
    if (found == lines_.end()) return std::nullopt;
    LineView view;
    view.payloadType = found->second.payloadType;
    view.streamTag = found->second.streamTag;
    view.encoder = found->second.encoder.get();
    for (const auto& entry : found->second.decoders) view.decoders.push_back(entry.second.get());
    return view;
}

}  // namespace ringwell
