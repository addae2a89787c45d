#include "codecs/voice/voice_activity_detector.h"

#include <cstdlib>

namespace ringwell {

int CVoiceActivityDetector::Init() {
    state_ = State{hangover_, threshold_, 0};
    return 0;
}

int CVoiceActivityDetector::Process(std::span<const std::int16_t> samples, int* level) {
    if (!state_) return 1;
    // Every tenth sample is enough for a level; an empty block has level 0.
    long long sum = 0;
    for (std::size_t i = 0; i < samples.size(); i += 10) sum += std::abs(static_cast<int>(samples[i]));
    const long long blockLevel = samples.empty() ? 0 : sum * 10 / static_cast<long long>(samples.size());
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
