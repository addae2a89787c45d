// The call-progress tones in their cadences, one 100 ms block at a time. Each cadence counts its own
// blocks, so a tone interrupted by speech takes up where it left off; blocks between the bursts are
// comfort noise.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "media/audio/tone_tables.h"

namespace ringwell {

enum class CallTone { ComfortNoise, Dial, RingBack, CallWaiting, Busy, FastBusy };

class CallProgressTones {
  public:
    // `random` picks the comfort-noise blocks.
    explicit CallProgressTones(std::function<std::uint32_t()> random) : random_(std::move(random)) {}

    // Writes the tone's next block (kAudioBlockSamples samples).
    void Next(CallTone tone, std::span<std::int16_t> block);
    void ComfortNoise(std::span<std::int16_t> block);

  private:
    struct Cadence {
        std::uint32_t onBlocks;  // 0: continuous
        std::uint32_t period;
        ToneTable table;
        std::uint32_t counter = 0;
        std::size_t tableBlock = 0;
    };
    void Play(Cadence& cadence, std::span<std::int16_t> block);

    std::function<std::uint32_t()> random_;
    Cadence dial_{0, 1, ToneTable::Dial};
    Cadence ringBack_{20, 60, ToneTable::RingBack};
    Cadence callWaiting_{2, 17, ToneTable::RingBack};
    Cadence busy_{5, 10, ToneTable::Busy};
    Cadence fastBusy_{2, 4, ToneTable::Busy};
};

}  // namespace ringwell
