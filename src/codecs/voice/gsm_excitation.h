// The GSM coder's regular-pulse excitation: weighting, grid selection and the adaptive PCM of the thirteen
// pulses of a 40-sample sub-segment, and their reconstruction.
#pragma once

#include <array>
#include <cstdint>

#include "codecs/voice/gsm_tables.h"

namespace ringwell::gsm {

using Subsegment = std::array<std::int16_t, kSubframeSamples>;
using Pulses = std::array<std::int16_t, kPulses>;

struct CodedExcitation {
    std::int16_t grid = 0;
    std::int16_t blockMaximum = 0;
    Pulses pulses{};
};

// Codes the long-term residual e; reconstructed receives what the decoder will make of the code.
CodedExcitation EncodeExcitation(const Subsegment& e, Subsegment& reconstructed);

// The excitation that a coded sub-segment stands for.
Subsegment DecodeExcitation(std::int16_t grid, std::int16_t blockMaximum, const Pulses& pulses);

}  // namespace ringwell::gsm
