// Runs ffmpeg as an outside reference: bytes in, bytes out, through temporary files and an argument vector.
// Tests that compare with it fail, not skip, when it is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ringwell::testing {

// ffmpeg <inputOptions> -i <input file> <outputOptions> <output file>; nothing when it could not run or
// failed.
std::optional<std::vector<std::uint8_t>> RunFfmpeg(const std::vector<std::string>& inputOptions,
                                                   std::span<const std::uint8_t> input,
                                                   const std::vector<std::string>& outputOptions);

// Decodes a sound file (any format ffmpeg reads) to 8 kHz mono 16-bit samples.
std::optional<std::vector<std::int16_t>> DecodeSoundFile(const std::string& path);

// ffmpeg's raw 16-bit little-endian output as samples.
std::vector<std::int16_t> AsSamples(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> AsBytes(std::span<const std::int16_t> samples);

// Signal-to-noise ratio of test against reference in dB, over their common length.
double SnrDb(std::span<const std::int16_t> reference, std::span<const std::int16_t> test);
// Normalised cross-correlation at zero lag, over their common length.
double Correlation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test);
// The best normalised correlation over lags 0 to maxLag of test behind reference.
double BestCorrelation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test,
                       int maxLag);

// Correlation of the two signals' loudness contours (log energy over 10 ms pieces): whether test is the same
// speech as reference even where a low-rate codec keeps little of the waveform.
double EnvelopeCorrelation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test);

// Recorded 8 kHz speech shipped with the system's prompt sounds.
std::string SpeechPromptPath(const std::string& name, const std::string& extension);

}  // namespace ringwell::testing
