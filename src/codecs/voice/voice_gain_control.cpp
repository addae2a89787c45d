#include "codecs/voice/voice_gain_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ringwell {
namespace {

constexpr int kBlockSamples = 800;
constexpr int kQuietPeak = 800;
constexpr float kHeadroom = 0.95F;

}  // namespace

int CVoiceGainControl::Init() {
    State state;
    state.ceiling = std::clamp(target_, 0.5F, 1.0F) * 32767.0F;
    state_ = state;
    return 0;
}

int CVoiceGainControl::Process(std::span<std::int16_t> samples) {
    if (!state_) return 1;
    State& s = *state_;
    for (std::int16_t& sample : samples) {
        const int magnitude = std::abs(static_cast<int>(sample));
        s.peak = std::max(s.peak, magnitude);
        ++s.blockSamples;
        if (static_cast<float>(magnitude) * s.gain > s.ceiling) {
            s.gain = kHeadroom * s.ceiling / static_cast<float>(s.peak);
            s.quietBlocks = 0;
        } else if (s.blockSamples >= kBlockSamples) {
            if (s.peak > kQuietPeak) {
                const float wanted = kHeadroom * s.ceiling / static_cast<float>(s.peak);
                s.gain += (wanted - s.gain) * (s.quietBlocks > 40 ? 0.25F : 0.05F);
                s.quietBlocks = 0;
            } else {
                ++s.quietBlocks;
                if (s.gain > 1.0F && s.quietBlocks >= 20) s.gain *= kHeadroom;
            }
            s.peak = 1;
            s.blockSamples = 0;
        }
        const float scaled = std::trunc(static_cast<float>(sample) * s.gain);
        sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0F, 32767.0F));
    }
    return 1;
}

}  // namespace ringwell
