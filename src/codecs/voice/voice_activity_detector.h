// The silence detector: a coarse level of each block against a threshold, with a hang-over so that speech
// is not cut between words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ringwell {

class CVoiceActivityDetector {
  public:
    CVoiceActivityDetector(int hangover, int threshold) : hangover_(hangover), threshold_(threshold) {}

    int Init();
    void Close() { state_.reset(); }

    // 1 for voice, 0 for silence; level, when given, receives the block's level. Closed: voice.
    int Process(std::span<const std::int16_t> samples, int* level);
    // 1 while hang-over remains (and spends count of it), else 0. Closed: 1.
    int Countdown(int count);
    // Remaining hang-over: length, the hang-over length when length is 0, none when enable is false.
    void Hold(bool enable, int length);

    [[nodiscard]] int Remaining() const { return state_ ? state_->remaining : 0; }

  private:
    struct State {
        int hangover = 0;
        int threshold = 0;
        int remaining = 0;
    };

    int hangover_;
    int threshold_;
    std::optional<State> state_;
};

}  // namespace ringwell
