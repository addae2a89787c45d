#include "media/audio/tone_tables.h"

#include <cmath>
#include <numbers>

namespace ringwell {

namespace {

constexpr double kRate = 8000.0;

std::vector<std::int16_t> TwoTones(double low, double high, std::size_t samples) {
    std::vector<std::int16_t> table(samples);
    for (std::size_t n = 0; n < samples; ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double value = kToneHighAmplitude * std::sin(2.0 * std::numbers::pi * high * t) +
                             kToneLowAmplitude * std::sin(2.0 * std::numbers::pi * low * t);
        table[n] = static_cast<std::int16_t>(std::lround(value));
    }
    return table;
}

// Very quiet noise, a few steps either side of zero, so that a line on which nothing plays does not sound
// dead; made by a fixed generator, so every run plays the same.
std::vector<std::int16_t> ComfortNoiseTable() {
    constexpr int kPeak = 4;
    std::vector<std::int16_t> table(kComfortNoiseBlocks * kAudioBlockSamples);
    std::uint32_t state = 0x2545F491;
    for (std::int16_t& sample : table) {
        state = state * 1664525U + 1013904223U;
        sample = static_cast<std::int16_t>(static_cast<int>((state >> 16) % (2 * kPeak + 1)) - kPeak);
    }
    return table;
}

}  // namespace

ToneTables::ToneTables() : noise_(ComfortNoiseTable()) {
    constexpr std::size_t kToneSamples = kToneBlocks * kAudioBlockSamples;
    tones_[static_cast<std::size_t>(ToneTable::Dial)] = TwoTones(350, 440, kToneSamples);
    tones_[static_cast<std::size_t>(ToneTable::RingBack)] = TwoTones(440, 480, kToneSamples);
    tones_[static_cast<std::size_t>(ToneTable::Busy)] = TwoTones(480, 620, kToneSamples);
    constexpr std::array<double, 4> kRowHz = {697, 770, 852, 941};
    constexpr std::array<double, 3> kColumnHz = {1209, 1336, 1477};
    for (std::size_t row = 0; row < kDtmfRows; ++row)
        dtmf_[row] = TwoTones(kRowHz[row / 3], kColumnHz[row % 3], kDtmfDigitBlocks * kAudioBlockSamples);
}

const ToneTables& ToneTables::Get() {
    static const ToneTables tables;
    return tables;
}

std::span<const std::int16_t> ToneTables::ComfortNoise(std::size_t block) const {
    return std::span(noise_).subspan((block % kComfortNoiseBlocks) * kAudioBlockSamples, kAudioBlockSamples);
}

std::span<const std::int16_t> ToneTables::ToneBlock(ToneTable table, std::size_t block) const {
    return std::span(tones_[static_cast<std::size_t>(table)])
        .subspan((block % kToneBlocks) * kAudioBlockSamples, kAudioBlockSamples);
}

std::span<const std::int16_t> ToneTables::DtmfBlock(std::size_t row, std::size_t block) const {
    return std::span(dtmf_[row % kDtmfRows])
        .subspan((block % kDtmfDigitBlocks) * kAudioBlockSamples, kAudioBlockSamples);
}

}  // namespace ringwell
