#include "codecs/voice/gsm_excitation.h"

#include "codecs/voice/gsm_arithmetic.h"

namespace ringwell::gsm {
namespace {

struct ExponentMantissa {
    int exponent = 0;
    int mantissa = 0;
};

ExponentMantissa SplitBlockMaximum(int xmaxc) {
    int exponent = xmaxc > 15 ? (xmaxc >> 3) - 1 : 0;
    int mantissa = xmaxc - (exponent << 3);
    if (mantissa == 0) return {-4, 7};
    while (mantissa <= 7) {
        mantissa = (mantissa << 1) | 1;
        --exponent;
    }
    return {exponent, mantissa - 8};
}

Pulses InverseQuantise(const ExponentMantissa& split, const Pulses& pulses) {
    const int factor = kMantissa[static_cast<std::size_t>(split.mantissa)];
    const int shift = 6 - split.exponent;
    const int rounding = shift >= 1 ? 1 << (shift - 1) : 0;
    Pulses out{};
    for (std::size_t i = 0; i < kPulses; ++i) {
        const int level = static_cast<std::int16_t>(((pulses[i] << 1) - 7) << 12);
        out[i] = static_cast<std::int16_t>(Add(Mult(factor, level), rounding) >> shift);
    }
    return out;
}

Subsegment PlaceOnGrid(int grid, const Pulses& pulses) {
    Subsegment out{};
    for (std::size_t i = 0; i < kPulses; ++i) out[static_cast<std::size_t>(grid) + 3 * i] = pulses[i];
    return out;
}

Subsegment Weight(const Subsegment& e) {
    Subsegment x{};
    for (int k = 0; k < kSubframeSamples; ++k) {
        std::int32_t sum = 0;
        for (int i = 0; i < 11; ++i) {
            const int index = k + i - 5;
            if (index < 0 || index >= kSubframeSamples) continue;
            sum += e[static_cast<std::size_t>(index)] * kWeighting[static_cast<std::size_t>(i)];
        }
        x[static_cast<std::size_t>(k)] = Saturate(sum >> 13);
    }
    return x;
}

}  // namespace

CodedExcitation EncodeExcitation(const Subsegment& e, Subsegment& reconstructed) {
    const Subsegment x = Weight(e);

    CodedExcitation coded;
    std::int64_t bestEnergy = 0;
    for (int m = 0; m < 4; ++m) {
        std::int64_t energy = 0;
        for (int i = 0; i < kPulses; ++i) {
            const int value = x[static_cast<std::size_t>(m + 3 * i)] >> 2;
            energy += 2 * value * value;
        }
        if (energy > bestEnergy) {
            coded.grid = static_cast<std::int16_t>(m);
            bestEnergy = energy;
        }
    }
    Pulses selected{};
    int xmax = 0;
    for (std::size_t i = 0; i < kPulses; ++i) {
        selected[i] = x[static_cast<std::size_t>(coded.grid) + 3 * i];
        xmax = std::max<int>(xmax, Abs(selected[i]));
    }

    int exponent = 0;
    bool reached = false;
    for (int i = 0, rest = xmax >> 9; i <= 5; ++i, rest >>= 1) {
        reached = reached || rest <= 0;
        if (!reached) ++exponent;
    }
    coded.blockMaximum = Add(xmax >> (exponent + 5), exponent << 3);

    const ExponentMantissa split = SplitBlockMaximum(coded.blockMaximum);
    const int factor = kInverseMantissa[static_cast<std::size_t>(split.mantissa)];
    for (std::size_t i = 0; i < kPulses; ++i) {
        const auto scaled = static_cast<std::int16_t>(selected[i] << (6 - split.exponent));
        coded.pulses[i] = static_cast<std::int16_t>((Mult(scaled, factor) >> 12) + 4);
    }
    reconstructed = PlaceOnGrid(coded.grid, InverseQuantise(split, coded.pulses));
    return coded;
}

Subsegment DecodeExcitation(std::int16_t grid, std::int16_t blockMaximum, const Pulses& pulses) {
    return PlaceOnGrid(grid & 3, InverseQuantise(SplitBlockMaximum(blockMaximum & 63), pulses));
}

}  // namespace ringwell::gsm
