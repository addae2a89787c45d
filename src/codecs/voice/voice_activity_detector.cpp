#include "codecs/voice/voice_activity_detector.h"

#include <cstdlib>

namespace ringwell {

int CVoiceActivityDetector::Init() {
    state_ = State{hangover_, threshold_, 0};
    return 0;
}

int CVoiceActivityDetector::Process(std::span<const std::int16_t> samples, int* level) {
    if (!state_) return 1;
    // The level is the mean magnitude over every sample. Taking only every tenth would be cheaper, but a
    // tone whose frequency is a multiple of 400 Hz then shows the same phase at each of them: a call-
    // progress tone that starts at zero reads as silence, and its frames are dropped. An empty block has
    // level 0.
    long long sum = 0;
    for (const std::int16_t sample : samples) sum += std::abs(static_cast<int>(sample));
    const long long blockLevel = samples.empty() ? 0 : sum / static_cast<long long>(samples.size());
    if (level != nullptr) *level = static_cast<int>(blockLevel);
    if (blockLevel > state_->threshold) {
        state_->remaining = state_->hangover;
        return 1;
    }
    if (state_->remaining < 1) return 0;
    state_->remaining -= static_cast<int>(samples.size());
    return 1;
}

int CVoiceActivityDetector::Countdown(int count) {
    if (!state_) return 1;
    if (state_->remaining < 1) return 0;
    state_->remaining -= count;
    return 1;
}

void CVoiceActivityDetector::Hold(bool enable, int length) {
    if (!state_) return;
    if (!enable) {
        state_->remaining = 0;
    } else {
        state_->remaining = length == 0 ? state_->hangover : length;
    }
}

}  // namespace ringwell
