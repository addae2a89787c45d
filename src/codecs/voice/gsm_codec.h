// The 13 kbit/s GSM full-rate speech coder: 160 samples to one 33-byte frame and back.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ringwell {

inline constexpr int kGsmFrameSamples = 160;
inline constexpr int kGsmFrameBytes = 33;
inline constexpr int kGsmOptionReducedLagSearch = 3;

// One direction's memory, kept from frame to frame. A value-initialised state is a fresh coder.
struct GsmState {
    // Pre-processing.
    std::int16_t z1 = 0;
    std::int32_t offsetAccumulator = 0;
    std::int16_t previousEmphasis = 0;
    // Long-term memory: reconstructed short-term residual (encoder) or excitation (decoder).
    std::array<std::int16_t, 120> longTermMemory{};
    std::int16_t previousLag = 40;
    // Short-term memories: decoded log-area ratios of this and the previous frame, and the lattices.
    std::array<std::array<std::int16_t, 8>, 2> larpp{};
    int currentLar = 0;
    std::array<std::int16_t, 8> analysisLattice{};
    std::array<std::int16_t, 9> synthesisLattice{};
    // Post-processing.
    std::int32_t deemphasis = 0;
    int reducedLagSearch = 0;
};

// Encodes 160 samples into one frame; returns 33.
int GsmEncodeFrame(GsmState& state, std::span<const std::int16_t, kGsmFrameSamples> samples,
                   std::span<std::uint8_t, kGsmFrameBytes> frame);

// Decodes one frame into 160 samples; returns 160, or 0 without writing when the frame lacks the signature.
int GsmDecodeFrame(GsmState& state, std::span<const std::uint8_t, kGsmFrameBytes> frame,
                   std::span<std::int16_t, kGsmFrameSamples> samples);

// Option 3 is the reduced lag search: returns the current flag and stores *value when value is given. Any
// other option returns -1 and changes nothing.
int GsmSetOption(GsmState& state, int option, const int* value);

}  // namespace ringwell
