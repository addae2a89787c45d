#include "web/jpeg_idct.h"

#include <algorithm>

namespace ringwell {
namespace {

constexpr float kSqrt2 = 1.4142135F;
constexpr float kC2 = 1.847759F;
constexpr float kC6Neg = 2.613126F;
constexpr float kC2MinusC6 = 1.0823922F;
constexpr float kFar = 1.0e6F;

std::array<std::uint8_t, 1408> MakeRangeLimit() {
    std::array<std::uint8_t, 1408> table{};
    std::size_t at = 256;  // 256 zeros first
    for (int i = 0; i < 256; ++i) table[at++] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 384; ++i) table[at++] = 255;
    at += 384;  // zeros
    for (int i = 0; i < 128; ++i) table[at++] = static_cast<std::uint8_t>(i);
    return table;
}

// One 8-point pass over in[0], in[step], ... into out[0], out[step], ...
void Pass(const float* in, float* out, std::size_t step) {
    auto at = [step](std::size_t i) { return i * step; };
    const float tmp0 = in[at(0)];
    const float tmp1 = in[at(2)];
    const float tmp2 = in[at(4)];
    const float tmp3 = in[at(6)];
    const float tmp10 = tmp0 + tmp2;
    const float tmp11 = tmp0 - tmp2;
    const float tmp13 = tmp1 + tmp3;
    const float tmp12 = (tmp1 - tmp3) * kSqrt2 - tmp13;
    const float e0 = tmp10 + tmp13;
    const float e3 = tmp10 - tmp13;
    const float e1 = tmp11 + tmp12;
    const float e2 = tmp11 - tmp12;

    const float z13 = in[at(5)] + in[at(3)];
    const float z10 = in[at(5)] - in[at(3)];
    const float z11 = in[at(1)] + in[at(7)];
    const float z12 = in[at(1)] - in[at(7)];
    const float o7 = z11 + z13;
    const float o11 = (z11 - z13) * kSqrt2;
    const float z5 = (z10 + z12) * kC2;
    const float o10 = kC2MinusC6 * z12 - z5;
    const float o12 = -kC6Neg * z10 + z5;
    const float o6 = o12 - o7;
    const float o5 = o11 - o6;
    const float o4 = o10 + o5;

    out[at(0)] = e0 + o7;
    out[at(7)] = e0 - o7;
    out[at(1)] = e1 + o6;
    out[at(6)] = e1 - o6;
    out[at(2)] = e2 + o5;
    out[at(5)] = e2 - o5;
    out[at(4)] = e3 + o4;
    out[at(3)] = e3 - o4;
}

}  // namespace

const std::array<std::uint8_t, 1408>& JpegRangeLimit() {
    static const std::array<std::uint8_t, 1408> table = MakeRangeLimit();
    return table;
}

void JpegInverseDct(const std::array<std::int32_t, 64>& coefficients, const std::array<float, 64>& quant,
                    std::uint8_t* out, std::size_t stride) {
    std::array<float, 64> block{};
    for (std::size_t i = 0; i < 64; ++i) block[i] = static_cast<float>(coefficients[i]) * quant[i];
    std::array<float, 64> rows{};
    for (std::size_t r = 0; r < 8; ++r) Pass(&block[r * 8], &rows[r * 8], 1);
    std::array<float, 64> samples{};
    for (std::size_t c = 0; c < 8; ++c) Pass(&rows[c], &samples[c], 8);

    const std::uint8_t* limit = JpegRangeLimit().data() + kRangeLimitBase + 128;
    for (std::size_t r = 0; r < 8; ++r) {
        for (std::size_t c = 0; c < 8; ++c) {
            // Corrupt coefficients can take a sum beyond any integer; they clamp like any other.
            const auto value = static_cast<std::int32_t>(std::clamp(samples[r * 8 + c], -kFar, kFar));
            out[r * stride + c] = limit[static_cast<std::uint32_t>((value + 4) >> 3) & 0x3FFU];
        }
    }
}

}  // namespace ringwell
