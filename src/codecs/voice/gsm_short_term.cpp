#include "codecs/voice/gsm_short_term.h"

#include "codecs/voice/gsm_arithmetic.h"
#include "codecs/voice/gsm_tables.h"

namespace ringwell::gsm {
namespace {

std::int16_t LarToReflection(std::int16_t lar) {
    int magnitude = Abs(lar);
    if (magnitude < 11059) {
        magnitude <<= 1;
    } else if (magnitude < 20070) {
        magnitude += 11059;
    } else {
        magnitude = Add(magnitude >> 2, 26112);
    }
    return static_cast<std::int16_t>(lar < 0 ? -magnitude : magnitude);
}

}  // namespace

Coefficients DecodeLars(const std::array<std::int16_t, 8>& larc) {
    Coefficients larpp{};
    for (std::size_t i = 0; i < 8; ++i) {
        int value = Add(larc[i], kLarMin[i]) << 10;
        value = Sub(value, kLarB[i] << 1);
        value = Mult(kLarInverseA[i], value);
        larpp[i] = Add(value, value);
    }
    return larpp;
}

Coefficients InterpolatedReflections(const Coefficients& previous, const Coefficients& current, int stretch) {
    Coefficients rp{};
    for (std::size_t i = 0; i < 8; ++i) {
        std::int16_t lar = current[i];
        switch (stretch) {
            case 0:
                lar = Add(Add(previous[i] >> 2, current[i] >> 2), previous[i] >> 1);
                break;
            case 1:
                lar = Add(previous[i] >> 1, current[i] >> 1);
                break;
            case 2:
                lar = Add(Add(previous[i] >> 2, current[i] >> 2), current[i] >> 1);
                break;
            default:
                break;
        }
        rp[i] = LarToReflection(lar);
    }
    return rp;
}

void AnalysisFilter(std::array<std::int16_t, 8>& lattice, const Coefficients& rp,
                    std::span<std::int16_t> samples) {
    for (std::int16_t& sample : samples) {
        std::int16_t d = sample;
        std::int16_t carried = d;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::int16_t previous = lattice[i];
            lattice[i] = carried;
            carried = Add(previous, Mult(rp[i], d));
            d = Add(d, Mult(rp[i], previous));
        }
        sample = d;
    }
}

void SynthesisFilter(std::array<std::int16_t, 9>& lattice, const Coefficients& rp,
                     std::span<const std::int16_t> residual, std::span<std::int16_t> out) {
    // Within a stretch the lattice runs unsaturated; its state is brought back to 16 bits at the end.
    std::array<std::int32_t, 9> v{};
    for (std::size_t i = 0; i < 9; ++i) v[i] = lattice[i];
    for (std::size_t k = 0; k < residual.size(); ++k) {
        std::int32_t sri = residual[k];
        for (std::size_t i = 8; i-- > 0;) {
            sri -= MultWide(rp[i], v[i]);
            v[i + 1] = v[i] + MultWide(rp[i], sri);
        }
        v[0] = sri;
        out[k] = Saturate(sri);
    }
    for (std::size_t i = 0; i < 9; ++i) lattice[i] = Saturate(v[i]);
}

}  // namespace ringwell::gsm
