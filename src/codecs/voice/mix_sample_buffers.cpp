#include "codecs/voice/mix_sample_buffers.h"

#include <algorithm>

namespace ringwell {

void MixSampleBuffers(std::span<std::int16_t> output, std::span<const std::span<const std::int16_t>> inputs) {
    for (std::size_t i = 0; i < output.size(); ++i) {
        int sum = 0;
        for (const auto& input : inputs) {
            if (i < input.size()) sum += input[i];
        }
        output[i] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
    }
}

}  // namespace ringwell
