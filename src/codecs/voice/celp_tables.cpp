#include "codecs/voice/celp_tables.h"

#include <cmath>
#include <numbers>

namespace ringwell {
namespace {

constexpr std::array<float, 8> kLsp1 = {100, 170, 225, 250, 280, 340, 420, 500};
constexpr std::array<float, 16> kLsp2 = {210, 235, 265, 295, 325, 360, 400, 440,
                                         480, 520, 560, 610, 670, 740, 810, 880};
constexpr std::array<float, 16> kLsp3 = {420, 460, 500,  540,  585,  640,  705,  775,
                                         850, 950, 1050, 1150, 1250, 1350, 1450, 1550};
constexpr std::array<float, 16> kLsp4 = {620,  660,  720,  795,  880,  970,  1080, 1170,
                                         1270, 1370, 1470, 1570, 1670, 1770, 1870, 1970};
constexpr std::array<float, 16> kLsp5 = {1000, 1050, 1130, 1210, 1285, 1350, 1430, 1510,
                                         1590, 1670, 1750, 1850, 1950, 2050, 2150, 2250};
constexpr std::array<float, 8> kLsp6 = {1470, 1570, 1690, 1830, 2000, 2200, 2400, 2600};
constexpr std::array<float, 8> kLsp7 = {1800, 1880, 1960, 2100, 2300, 2480, 2700, 2900};
constexpr std::array<float, 8> kLsp8 = {2225, 2400, 2525, 2650, 2800, 2950, 3150, 3350};
constexpr std::array<float, 8> kLsp9 = {2760, 2880, 3000, 3100, 3200, 3310, 3430, 3550};
constexpr std::array<float, 8> kLsp10 = {3190, 3270, 3350, 3420, 3490, 3590, 3710, 3830};

constexpr std::array<float, 5> kFractions = {0.25F, 1.0F / 3.0F, 0.5F, 2.0F / 3.0F, 0.75F};

std::array<float, kCelpDelayCount> MakeDelays() {
    std::array<float, kCelpDelayCount> d{};
    for (int i = 0; i < kCelpDelayCount; ++i) {
        double v = 0.0;
        if (i <= 18) {
            v = 20.0 + i / 3.0;
        } else if (i <= 50) {
            v = 26.0 + (i - 18) / 4.0;
        } else if (i <= 188) {
            v = 34.0 + (i - 50) / 3.0;
        } else {
            v = 80.0 + (i - 188);
        }
        d[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return d;
}

std::array<std::array<int, 3>, kCelpDelayCount> MakeSubMultiples() {
    const auto& delays = CelpDelays();
    std::array<std::array<int, 3>, kCelpDelayCount> table{};
    for (int i = 0; i < kCelpDelayCount; ++i) {
        for (int m = 0; m < 3; ++m) {
            const float target = delays[static_cast<std::size_t>(i)] / static_cast<float>(m + 2);
            int nearest = -1;
            if (target >= 20.0F) {
                float best = 1e9F;
                for (int j = 0; j < kCelpDelayCount; ++j) {
                    const float gap = std::abs(delays[static_cast<std::size_t>(j)] - target);
                    if (gap < best) {
                        best = gap;
                        nearest = j;
                    }
                }
            }
            table[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] = nearest;
        }
    }
    return table;
}

std::array<std::array<float, kCelpInterpolationTaps>, kFractions.size()> MakeTaps() {
    // sin(pi x) / (pi x) under a 97-point Hamming window, 12 window points a sample.
    std::array<std::array<float, kCelpInterpolationTaps>, kFractions.size()> taps{};
    for (std::size_t f = 0; f < kFractions.size(); ++f) {
        for (int t = 0; t < kCelpInterpolationTaps; ++t) {
            // Tap t weighs the sample t - 3 after the one before the point, which lies 1 - fraction past it.
            const double x = static_cast<double>(t - 4) + static_cast<double>(kFractions[f]);
            const double sinc =
                std::abs(x) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double point = 48.0 + 12.0 * x;  // position within the 97-point window
            const double window = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * point / 96.0);
            taps[f][static_cast<std::size_t>(t)] = static_cast<float>(sinc * window);
        }
    }
    return taps;
}

}  // namespace

std::span<const float> CelpLspLevels(int lsp) {
    switch (lsp) {
        case 0:
            return kLsp1;
        case 1:
            return kLsp2;
        case 2:
            return kLsp3;
        case 3:
            return kLsp4;
        case 4:
            return kLsp5;
        case 5:
            return kLsp6;
        case 6:
            return kLsp7;
        case 7:
            return kLsp8;
        case 8:
            return kLsp9;
        default:
            return kLsp10;
    }
}

const std::array<float, kCelpDelayCount>& CelpDelays() {
    static const std::array<float, kCelpDelayCount> delays = MakeDelays();
    return delays;
}

const std::array<std::array<int, 3>, kCelpDelayCount>& CelpSubMultiples() {
    static const auto table = MakeSubMultiples();
    return table;
}

const std::array<float, kCelpInterpolationTaps>* CelpFractionTaps(float fraction) {
    // Built on first use, once for the whole process.
    static const auto taps = MakeTaps();
    for (std::size_t f = 0; f < kFractions.size(); ++f) {
        if (std::abs(fraction - kFractions[f]) < 0.01F) return &taps[f];
    }
    return nullptr;
}

const std::array<float, kCelpGainLevels> kCelpPitchGains = {
    -0.993F, -0.831F, -0.693F, -0.555F, -0.414F, -0.229F, 0.0F,   0.139F, 0.255F, 0.368F, 0.457F,
    0.531F,  0.601F,  0.653F,  0.702F,  0.745F,  0.78F,   0.816F, 0.85F,  0.881F, 0.915F, 0.948F,
    0.983F,  1.02F,   1.062F,  1.117F,  1.193F,  1.289F,  1.394F, 1.54F,  1.765F, 1.991F};

const std::array<float, kCelpGainLevels> kCelpCodebookGains = {
    -1330, -870, -660, -520, -418, -340, -278, -224, -178, -136, -98, -64, -35, -13, -3,  -1,
    1,     3,    13,   35,   64,   98,   136,  178,  224,  278,  340, 418, 520, 660, 870, 1330};

const std::array<float, kCelpGainLevels - 1> kCelpCodebookGainMidpoints = {
    -1100, -765, -590, -469,  -379, -309, -251, -201, -157, -117, -81, -49.5F, -24, -8,  -2,  0,
    2,     8,    24,   49.5F, 81,   117,  157,  201,  251,  309,  379, 469,    590, 765, 1100};

// Overlapped ternary codewords: 66 values of +1 and 68 of -1 at positions 2 to 567, zero from 568 on.
const std::array<std::int8_t, kCelpCodebookLength> kCelpCodebook = {
    0,  0,  1,  0,  0,  1,  0,  -1, -1, 1,  0,  0,  0,  0, 0,  0,  -1, 0,  0,  0,  0,  0,  0, 0,  -1, 0,  0,
    0,  0,  0,  -1, 0,  0,  -1, 0,  0,  0,  0,  0,  0,  0, 1,  0,  0,  0,  1,  0,  1,  0,  0, 0,  0,  0,  -1,
    0,  0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  1,  0, 0,  -1, 0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  -1, 0, 0,  -1, -1, 0,  0,  -1, 0,  1,  1, 0,  0,  0,  0,
    0,  0,  0,  1,  0,  0,  0,  1,  0,  0,  -1, 0,  0,  0, -1, -1, 0,  0,  0,  -1, 0,  0,  0, 0,  0,  0,  0,
    0,  -1, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, -1, 1,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,
    1,  0,  0,  -1, 0,  0,  1,  0,  0,  -1, 0,  0,  0,  0, 0,  0,  0,  0,  -1, 0,  0,  0,  0, 1,  0,  0,  0,
    0,  0,  0,  0,  0,  1,  0,  1,  1,  0,  0,  0,  0,  0, 0,  0,  1,  0,  0,  0,  1,  0,  0, -1, -1, 0,  0,
    0,  0,  1,  0,  0,  0,  0,  -1, 0,  0,  0,  0,  0,  0, 0,  0,  0,  1,  0,  0,  1,  0,  0, 0,  0,  0,  0,
    0,  0,  0,  0,  0,  -1, 1,  -1, 0,  -1, -1, 0,  -1, 0, 1,  1,  0,  -1, -1, 0,  0,  0,  0, 0,  0,  0,  -1,
    0,  0,  -1, 0,  0,  1,  0,  1,  0,  0,  0,  0,  0,  0, 1,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  1,
    0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  -1, 0,  1,  0, 0,  0,  0,  0,  0,  0,  -1, 0,  0, 0,  0,  0,  0,
    1,  0,  0,  0,  0,  -1, 0,  -1, 0,  0,  0,  0,  0,  0, 0,  0,  -1, 0,  1,  0,  0,  0,  0, -1, 0,  0,  1,
    0,  0,  1,  0,  0,  0,  1,  0,  0,  1,  0,  1,  1,  0, 0,  1,  1,  1,  -1, 1,  -1, 0,  0, 0,  0,  -1, 0,
    0,  0,  1,  0,  0,  1,  0,  1,  0,  0,  0,  0,  1,  0, -1, 0,  -1, 1,  0,  0,  0,  1,  0, 0,  0,  0,  0,
    0,  0,  -1, 0,  1,  0,  0,  0,  0,  1,  1,  0,  -1, 0, 0,  0,  -1, 0,  -1, 0,  0,  0,  0, 0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  -1, 0,  0,  0, 0,  0,  0,  0,  -1, -1, 0,  0,  0, -1, -1, 0,  1,
    0,  0,  0,  -1, 1,  0,  -1, 0,  0,  0,  0,  0,  -1, 0, 0,  -1, 0,  1,  0,  0,  0,  0,  0, 0,  0,  0,  0,
    0,  0,  0,  1,  -1, 0,  -1, 0,  0,  1,  0,  -1, 1,  0, 0,  0,  0,  0,  -1, 0,  -1, 0,  0, 0,  0,  0,  0,
    0,  1,  1,  0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0, 0,  0,  0,  1,  0,  0,  0,  -1, 0, 0,  0,  0,  0,
    -1, 0,  -1, 0,  0,  0,  -1, 0,  1,  0,  0,  0,  0,  0, 0,  0,  0,  0,  -1, 0,  0,  0,  0, 1,  0,  0,  0,
    -1, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

}  // namespace ringwell
