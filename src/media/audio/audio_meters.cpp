#include "media/audio/audio_meters.h"

namespace ringwell {

void AudioMeters::SetMicrophoneLevel(std::uint32_t level) {
    microphone_ = {level, clock_.Now()};
    Send();
}

void AudioMeters::SetSpeakerLevel(std::uint32_t level) {
    speaker_ = {level, clock_.Now()};
    Send();
}

void AudioMeters::ClearStale() {
    const std::uint64_t now = clock_.Now();
    if (lastSent_.second != 0 && now - microphone_.setAt >= kStaleAfterMs) SetMicrophoneLevel(0);
    if (lastSent_.first != 0 && now - speaker_.setAt >= kStaleAfterMs) SetSpeakerLevel(0);
}

void AudioMeters::Send() {
    if (ui_ == nullptr) return;
    const std::uint64_t now = clock_.Now();
    if (lastSendAt_ && now - *lastSendAt_ < periodMs_) return;
    lastSendAt_ = now;
    const std::pair levels{speaker_.level, microphone_.level};
    if (levels == lastSent_) return;
    lastSent_ = levels;
    ui_->ShowMeters(levels.first, levels.second);
}

}  // namespace ringwell
