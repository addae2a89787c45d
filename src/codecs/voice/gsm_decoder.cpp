#include <array>

#include "codecs/voice/gsm_arithmetic.h"
#include "codecs/voice/gsm_codec.h"
#include "codecs/voice/gsm_excitation.h"
#include "codecs/voice/gsm_frame.h"
#include "codecs/voice/gsm_short_term.h"

namespace ringwell {
namespace {

using namespace gsm;  // NOLINT(google-build-using-namespace): the coder's own arithmetic

constexpr int kDeemphasis = 28672;

// Long-term synthesis of one sub-segment; the excitation joins the long-term memory.
void SynthesiseLongTerm(GsmState& state, int lag, int gainCode, const Subsegment& excitation,
                        std::span<std::int16_t> out) {
    const int usedLag = lag >= kMinLag && lag <= kMaxLag ? lag : state.previousLag;
    state.previousLag = static_cast<std::int16_t>(usedLag);
    const int gain = kGains[static_cast<std::size_t>(gainCode & 3)];
    auto& memory = state.longTermMemory;
    Subsegment result{};
    for (std::size_t k = 0; k < kSubframeSamples; ++k) {
        const int delayed = memory[static_cast<std::size_t>(kMaxLag) + k - static_cast<std::size_t>(usedLag)];
        result[k] = static_cast<std::int16_t>(excitation[k] + ((gain * delayed) >> 15));
    }
    std::copy(memory.begin() + kSubframeSamples, memory.end(), memory.begin());
    std::copy(result.begin(), result.end(), memory.end() - kSubframeSamples);
    std::copy(result.begin(), result.end(), out.begin());
}

void Postprocess(GsmState& state, std::span<std::int16_t, kGsmFrameSamples> samples) {
    for (std::int16_t& sample : samples) {
        state.deemphasis = sample + MultWide(kDeemphasis, state.deemphasis);
        const std::int16_t scaled = Saturate(2 * static_cast<std::int64_t>(state.deemphasis));
        sample = static_cast<std::int16_t>(scaled & ~7);
    }
}

}  // namespace

int GsmDecodeFrame(GsmState& state, std::span<const std::uint8_t, kGsmFrameBytes> frame,
                   std::span<std::int16_t, kGsmFrameSamples> samples) {
    const std::optional<FrameParameters> parameters = UnpackFrame(frame);
    if (!parameters) return 0;

    std::array<std::int16_t, kGsmFrameSamples> residual{};
    for (std::size_t j = 0; j < kSubframes; ++j) {
        const Subsegment excitation =
            DecodeExcitation(parameters->grid[j], parameters->blockMaximum[j], parameters->pulses[j]);
        SynthesiseLongTerm(state, parameters->lag[j], parameters->gain[j], excitation,
                           std::span<std::int16_t>(residual).subspan(j * kSubframeSamples, kSubframeSamples));
    }

    const Coefficients& previous = state.larpp[static_cast<std::size_t>(state.currentLar)];
    state.currentLar ^= 1;
    Coefficients& current = state.larpp[static_cast<std::size_t>(state.currentLar)];
    current = DecodeLars(parameters->larc);
    ForEachStretch(previous, current, [&](std::size_t first, std::size_t count, const Coefficients& rp) {
        SynthesisFilter(state.synthesisLattice, rp,
                        std::span<const std::int16_t>(residual).subspan(first, count),
                        samples.subspan(first, count));
    });
    Postprocess(state, samples);
    return kGsmFrameSamples;
}

}  // namespace ringwell
