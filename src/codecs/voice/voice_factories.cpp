#include "codecs/voice/voice_factories.h"

namespace ringwell {

std::unique_ptr<CVoiceCodec> CreateVoiceCodec(const CodecRecord& record, VoiceCodecDirection direction,
                                              std::shared_ptr<IVoiceStream> host) {
    return CreateOpened<CVoiceCodec>(&record, direction, std::move(host));
}

std::unique_ptr<CVoiceActivityDetector> CreateVoiceActivityDetector(int hangover, int threshold) {
    return CreateOpened<CVoiceActivityDetector>(hangover, threshold);
}

std::unique_ptr<CVoiceGainControl> CreateVoiceGainControl(float target) {
    return CreateOpened<CVoiceGainControl>(target);
}

std::unique_ptr<CVoiceLossConcealer> CreateVoiceLossConcealer(int capacity, int longestGap) {
    return CreateOpened<CVoiceLossConcealer>(capacity, longestGap);
}

std::unique_ptr<CVoiceResampler> CreateVoiceResampler(int inputRate, int outputRate) {
    return CreateOpened<CVoiceResampler>(inputRate, outputRate);
}

}  // namespace ringwell
