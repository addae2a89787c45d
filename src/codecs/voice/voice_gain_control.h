// Automatic gain control: brings speech towards a target peak level, quickly down and slowly up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ringwell {

class CVoiceGainControl {
  public:
    explicit CVoiceGainControl(float target) : target_(target) {}

    int Init();
    void Close() { state_.reset(); }

    // Scales samples in place; returns 1 (also when closed, leaving them as they are).
    int Process(std::span<std::int16_t> samples);

    [[nodiscard]] float Gain() const { return state_ ? state_->gain : 1.0F; }

  private:
    struct State {
        int peak = 1;
        int blockSamples = 0;
        float gain = 1.0F;
        float ceiling = 0.0F;
        int quietBlocks = 0;
    };

    float target_;
    std::optional<State> state_;
};

}  // namespace ringwell
