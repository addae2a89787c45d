// The constant tables of the GSM full-rate coder, and the parameters of one coded frame.
#pragma once

#include <array>
#include <cstdint>

namespace ringwell::gsm {

inline constexpr std::array<std::int16_t, 8> kLarA = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
inline constexpr std::array<std::int16_t, 8> kLarB = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
inline constexpr std::array<std::int16_t, 8> kLarMin = {-32, -32, -16, -16, -8, -8, -4, -4};
inline constexpr std::array<std::int16_t, 8> kLarMax = {31, 31, 15, 15, 7, 7, 3, 3};
inline constexpr std::array<std::int16_t, 8> kLarInverseA = {13107, 13107, 13107, 13107,
                                                             19223, 17476, 31454, 29708};
// Decision levels and quantised values of the long-term gain.
inline constexpr std::array<std::int16_t, 4> kGainLevels = {6554, 16384, 26214, 32767};
inline constexpr std::array<std::int16_t, 4> kGains = {3277, 11469, 21299, 32767};
// The weighting filter's impulse response, Q13.
inline constexpr std::array<std::int16_t, 11> kWeighting = {-134, -374, 0, 2054, 5741, 8192,
                                                            5741, 2054, 0, -374, -134};
// Normalised inverse and direct mantissas of the block maximum.
inline constexpr std::array<std::int16_t, 8> kInverseMantissa = {29128, 26215, 23832, 21846,
                                                                 20165, 18725, 17476, 16384};
inline constexpr std::array<std::int16_t, 8> kMantissa = {18431, 20479, 22527, 24575,
                                                          26623, 28671, 30719, 32767};

inline constexpr int kSubframes = 4;
inline constexpr int kSubframeSamples = 40;
inline constexpr int kPulses = 13;
inline constexpr int kMinLag = 40;
inline constexpr int kMaxLag = 120;

// The coded parameters of one frame, each in the range of its bit field.
struct FrameParameters {
    std::array<std::int16_t, 8> larc{};
    std::array<std::int16_t, kSubframes> lag{};
    std::array<std::int16_t, kSubframes> gain{};
    std::array<std::int16_t, kSubframes> grid{};
    std::array<std::int16_t, kSubframes> blockMaximum{};
    std::array<std::array<std::int16_t, kPulses>, kSubframes> pulses{};
};

}  // namespace ringwell::gsm
