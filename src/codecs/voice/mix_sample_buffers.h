// The sum of any number of sample buffers, saturated to 16 bits.
#pragma once

#include <cstdint>
#include <span>

namespace ringwell {

// output[i] = the sum of every input's sample i (an input shorter than output adds nothing past its end);
// with no inputs the output is silence.
void MixSampleBuffers(std::span<std::int16_t> output, std::span<const std::span<const std::int16_t>> inputs);

}  // namespace ringwell
