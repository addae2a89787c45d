// Measures of whether decoded speech is still the speech that went in: loudness, pitch and spectral
// envelope, each of which silence or noise fails.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ringwell::testing {

// RMS level in dB against full scale; -200 for digital silence.
double LevelDb(std::span<const std::int16_t> samples);

struct PitchSummary {
    int voicedFrames = 0;  // 40 ms frames, 10 ms apart, with a clear period of 50 to 400 Hz
    double medianHz = 0;
};
PitchSummary MeasurePitch(std::span<const std::int16_t> samples);

// Correlation of the long-term log spectra, in 16 bands from 0 to 4 kHz.
double SpectralEnvelopeCorrelation(std::span<const std::int16_t> reference,
                                   std::span<const std::int16_t> test);

// The loudness contours' correlation at the best delay of test behind reference, up to maxDelay samples.
double AlignedEnvelopeCorrelation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test,
                                  int maxDelay);

}  // namespace ringwell::testing
