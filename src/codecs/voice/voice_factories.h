// The voice codec library's factories: each makes an object, opens it, and gives it back only when it opened.
#pragma once

#include <memory>

#include "codecs/voice/codec_registry.h"
#include "codecs/voice/voice_activity_detector.h"
#include "codecs/voice/voice_codec.h"
#include "codecs/voice/voice_gain_control.h"
#include "codecs/voice/voice_loss_concealer.h"
#include "codecs/voice/voice_resampler.h"

namespace ringwell {

// host, when given, is the downstream stream that receives the object's output.
std::unique_ptr<CVoiceCodec> CreateVoiceCodec(const CodecRecord& record, VoiceCodecDirection direction,
                                              std::shared_ptr<IVoiceStream> host);
std::unique_ptr<CVoiceActivityDetector> CreateVoiceActivityDetector(int hangover, int threshold);
std::unique_ptr<CVoiceGainControl> CreateVoiceGainControl(float target);
std::unique_ptr<CVoiceLossConcealer> CreateVoiceLossConcealer(int capacity, int longestGap);
std::unique_ptr<CVoiceResampler> CreateVoiceResampler(int inputRate, int outputRate);

// The common pattern, for objects with Init (0 = success) and Close.
template <typename T, typename... Args>
std::unique_ptr<T> CreateOpened(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    if (object->Init() != 0) {
        object->Close();
        return nullptr;
    }
    return object;
}

}  // namespace ringwell
