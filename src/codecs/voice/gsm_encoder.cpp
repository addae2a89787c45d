#include <array>

#include "codecs/voice/gsm_arithmetic.h"
#include "codecs/voice/gsm_codec.h"
#include "codecs/voice/gsm_excitation.h"
#include "codecs/voice/gsm_frame.h"
#include "codecs/voice/gsm_short_term.h"

namespace ringwell {
namespace {

using namespace gsm;  // NOLINT(google-build-using-namespace): the coder's own arithmetic
using Frame = std::array<std::int16_t, kGsmFrameSamples>;

constexpr int kEmphasis = -28672;

// Downscaling, offset compensation and pre-emphasis.
Frame Preprocess(GsmState& state, std::span<const std::int16_t, kGsmFrameSamples> samples) {
    Frame out{};
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto so = static_cast<std::int16_t>((samples[k] >> 3) * 4);
        state.offsetAccumulator += (so - state.z1) * 32768;
        state.z1 = so;
        const std::int16_t sof = Saturate((static_cast<std::int64_t>(state.offsetAccumulator) + 16384) >> 15);
        out[k] = Add(sof, (state.previousEmphasis * kEmphasis) >> 15);
        state.previousEmphasis = sof;
    }
    return out;
}

// Autocorrelation of the frame, scaled so that the sums cannot overflow. The frame comes back with the
// precision that the scaling left it.
std::array<std::int32_t, 9> Autocorrelation(Frame& s) {
    int smax = 0;
    for (const std::int16_t sample : s) smax = std::max<int>(smax, Abs(sample));
    const int scale = smax == 0 ? 0 : 4 - Norm(smax << 16);
    if (scale > 0) {
        const int factor = 16384 >> (scale - 1);
        for (std::int16_t& sample : s) sample = Mult(sample, factor);
    }
    std::array<std::int32_t, 9> acf{};
    for (std::size_t k = 0; k < acf.size(); ++k) {
        std::int64_t sum = 0;
        for (std::size_t i = k; i < s.size(); ++i) sum += 2 * s[i] * s[i - k];
        acf[k] = static_cast<std::int32_t>(sum);
    }
    if (scale > 0) {
        for (std::int16_t& sample : s) sample = static_cast<std::int16_t>(sample << scale);
    }
    return acf;
}

// Schur recursion: the eight reflection coefficients.
std::array<std::int16_t, 8> Reflections(const std::array<std::int32_t, 9>& acfLong) {
    std::array<std::int16_t, 8> r{};
    if (acfLong[0] == 0) return r;
    const int shift = Norm(acfLong[0]);
    std::array<std::int16_t, 9> acf{};
    for (std::size_t k = 0; k < 9; ++k) acf[k] = static_cast<std::int16_t>((acfLong[k] << shift) >> 16);

    std::array<std::int16_t, 9> p = acf;
    std::array<std::int16_t, 10> k{};
    for (std::size_t i = 1; i <= 7; ++i) k[9 - i] = acf[i];
    for (std::size_t n = 1; n <= 8; ++n) {
        if (p[0] < Abs(p[1])) return r;
        std::int16_t rn = Div(Abs(p[1]), p[0]);
        if (p[1] > 0) rn = static_cast<std::int16_t>(-rn);
        r[n - 1] = rn;
        if (n == 8) return r;
        p[0] = Add(p[0], Mult(p[1], rn));
        for (std::size_t m = 1; m <= 8 - n; ++m) {
            p[m] = Add(p[m + 1], Mult(k[9 - m], rn));
            k[9 - m] = Add(k[9 - m], Mult(p[m + 1], rn));
        }
    }
    return r;
}

std::array<std::int16_t, 8> CodeLars(const std::array<std::int16_t, 8>& r) {
    std::array<std::int16_t, 8> larc{};
    for (std::size_t i = 0; i < 8; ++i) {
        int magnitude = Abs(r[i]);
        if (magnitude < 22118) {
            magnitude >>= 1;
        } else if (magnitude < 31130) {
            magnitude -= 11059;
        } else {
            magnitude = (magnitude - 26112) << 2;
        }
        const int lar = r[i] < 0 ? -magnitude : magnitude;
        int coded = Add(Add(Mult(kLarA[i], lar), kLarB[i]), 256) >> 9;
        coded = std::clamp<int>(coded, kLarMin[i], kLarMax[i]);
        larc[i] = static_cast<std::int16_t>(coded - kLarMin[i]);
    }
    return larc;
}

struct LongTermParameters {
    std::int16_t lag = kMinLag;
    std::int16_t gain = 0;
};

int Delayed(const GsmState& state, int k, int lag) {
    return state.longTermMemory[static_cast<std::size_t>(kMaxLag + k - lag)];
}

LongTermParameters ChooseLongTermParameters(const GsmState& state, const Subsegment& d) {
    int dmax = 0;
    std::size_t peak = 0;
    for (std::size_t k = 0; k < d.size(); ++k) {
        if (Abs(d[k]) > dmax) {
            dmax = Abs(d[k]);
            peak = k;
        }
    }
    const int normal = dmax == 0 ? 0 : Norm(dmax << 16);
    const int scale = normal > 6 ? 0 : 6 - normal;
    Subsegment wt{};
    for (std::size_t k = 0; k < d.size(); ++k) wt[k] = static_cast<std::int16_t>(d[k] >> scale);

    const auto correlation = [&](int lag) {
        std::int64_t sum = 0;
        for (int k = 0; k < kSubframeSamples; ++k)
            sum += wt[static_cast<std::size_t>(k)] * Delayed(state, k, lag);
        return sum;
    };

    LongTermParameters chosen;
    std::int64_t best = 0;
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        const std::int64_t score = state.reducedLagSearch != 0
                                       ? std::int64_t{wt[peak]} * Delayed(state, static_cast<int>(peak), lag)
                                       : correlation(lag);
        if (score > best) {
            best = score;
            chosen.lag = static_cast<std::int16_t>(lag);
        }
    }
    const std::int64_t lmax = (2 * correlation(chosen.lag)) >> (6 - scale);

    std::int64_t power = 0;
    for (int k = 0; k < kSubframeSamples; ++k) {
        const int value = Delayed(state, k, chosen.lag) >> 3;
        power += 2 * value * value;
    }
    if (lmax <= 0) {
        chosen.gain = 0;
    } else if (lmax >= power) {
        chosen.gain = 3;
    } else {
        const int shift = Norm(static_cast<std::int32_t>(power));
        const auto r = static_cast<std::int16_t>((lmax << shift) >> 16);
        const auto s = static_cast<std::int16_t>((power << shift) >> 16);
        int gain = 0;
        while (gain <= 2 && r > Mult(s, kGainLevels[static_cast<std::size_t>(gain)])) ++gain;
        chosen.gain = static_cast<std::int16_t>(gain);
    }
    return chosen;
}

}  // namespace

int GsmEncodeFrame(GsmState& state, std::span<const std::int16_t, kGsmFrameSamples> samples,
                   std::span<std::uint8_t, kGsmFrameBytes> frame) {
    FrameParameters parameters;
    Frame s = Preprocess(state, samples);
    parameters.larc = CodeLars(Reflections(Autocorrelation(s)));

    const Coefficients& previous = state.larpp[static_cast<std::size_t>(state.currentLar)];
    state.currentLar ^= 1;
    Coefficients& current = state.larpp[static_cast<std::size_t>(state.currentLar)];
    current = DecodeLars(parameters.larc);
    ForEachStretch(previous, current, [&](std::size_t first, std::size_t count, const Coefficients& rp) {
        AnalysisFilter(state.analysisLattice, rp, std::span<std::int16_t>(s).subspan(first, count));
    });

    for (std::size_t j = 0; j < kSubframes; ++j) {
        Subsegment d{};
        std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(j * kSubframeSamples), kSubframeSamples,
                    d.begin());
        const LongTermParameters longTerm = ChooseLongTermParameters(state, d);
        const int gain = kGains[static_cast<std::size_t>(longTerm.gain)];

        Subsegment prediction{};
        Subsegment e{};
        for (std::size_t k = 0; k < kSubframeSamples; ++k) {
            prediction[k] =
                static_cast<std::int16_t>((gain * Delayed(state, static_cast<int>(k), longTerm.lag)) >> 15);
            e[k] = static_cast<std::int16_t>(d[k] - prediction[k]);
        }
        Subsegment excitation{};
        const CodedExcitation coded = EncodeExcitation(e, excitation);

        auto& memory = state.longTermMemory;
        std::copy(memory.begin() + kSubframeSamples, memory.end(), memory.begin());
        for (std::size_t k = 0; k < kSubframeSamples; ++k) {
            memory[memory.size() - kSubframeSamples + k] = Add(excitation[k], prediction[k]);
        }

        parameters.lag[j] = longTerm.lag;
        parameters.gain[j] = longTerm.gain;
        parameters.grid[j] = coded.grid;
        parameters.blockMaximum[j] = coded.blockMaximum;
        parameters.pulses[j] = coded.pulses;
    }
    PackFrame(parameters, frame);
    return kGsmFrameBytes;
}

int GsmSetOption(GsmState& state, int option, const int* value) {
    if (option != kGsmOptionReducedLagSearch) return -1;
    const int previous = state.reducedLagSearch;
    if (value != nullptr) state.reducedLagSearch = *value != 0 ? 1 : 0;
    return previous;
}

}  // namespace ringwell
