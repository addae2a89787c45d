#include "media/audio/call_progress_tones.h"

#include <algorithm>

namespace ringwell {

void CallProgressTones::Next(CallTone tone, std::span<std::int16_t> block) {
    switch (tone) {
        case CallTone::ComfortNoise:
            ComfortNoise(block);
            return;
        case CallTone::Dial:
            Play(dial_, block);
            return;
        case CallTone::RingBack:
            Play(ringBack_, block);
            return;
        case CallTone::CallWaiting:
            Play(callWaiting_, block);
            return;
        case CallTone::Busy:
            Play(busy_, block);
            return;
        case CallTone::FastBusy:
            Play(fastBusy_, block);
            return;
    }
}

void CallProgressTones::ComfortNoise(std::span<std::int16_t> block) {
    const auto noise = ToneTables::Get().ComfortNoise(random_ ? random_() % kComfortNoiseBlocks : 0);
    std::copy_n(noise.begin(), std::min(noise.size(), block.size()), block.begin());
}

void CallProgressTones::Play(Cadence& cadence, std::span<std::int16_t> block) {
    const bool on = cadence.onBlocks == 0 || cadence.counter < cadence.onBlocks;
    cadence.counter = (cadence.counter + 1) % cadence.period;
    if (!on) {
        ComfortNoise(block);
        return;
    }
    cadence.tableBlock = (cadence.tableBlock + 1) % kToneBlocks;
    const auto tone = ToneTables::Get().ToneBlock(cadence.table, cadence.tableBlock);
    std::copy_n(tone.begin(), std::min(tone.size(), block.size()), block.begin());
}

}  // namespace ringwell
