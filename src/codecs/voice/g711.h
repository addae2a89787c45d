// G.711 companding between 16-bit linear samples and 8-bit A-law and u-law bytes, and the saturating mix of
// two sample buffers.
#pragma once

#include <cstdint>

namespace ringwell {

[[nodiscard]] std::uint8_t AlawEncodeSample(std::int16_t sample);
[[nodiscard]] std::int16_t AlawDecodeSample(std::uint8_t code);
[[nodiscard]] std::uint8_t UlawEncodeSample(std::int16_t sample);
[[nodiscard]] std::int16_t UlawDecodeSample(std::uint8_t code);

// Each converts count values and returns count; a count below 1 converts nothing.
int AlawEncodeBuffer(const std::int16_t* input, std::uint8_t* output, int count);
int AlawDecodeBuffer(const std::uint8_t* input, std::int16_t* output, int count);
int UlawEncodeBuffer(const std::int16_t* input, std::uint8_t* output, int count);
int UlawDecodeBuffer(const std::uint8_t* input, std::int16_t* output, int count);

// output[i] = a[i] + b[i], clamped to the 16-bit range. The output may be one of the inputs.
void MixSamplesSaturate(std::int16_t* output, const std::int16_t* a, const std::int16_t* b, unsigned count);

}  // namespace ringwell
