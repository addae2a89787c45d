#include "codecs/voice/g711.h"

#include <algorithm>
#include <array>

namespace ringwell {
namespace {

// Upper ends of the eight segments of the 13-bit A-law and 14-bit (biased) u-law magnitudes.
constexpr std::array<int, 8> kAlawSegmentEnds = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr std::array<int, 8> kUlawSegmentEnds = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int kUlawBias = 0x21;
constexpr int kUlawClip = 8159;

int Segment(int magnitude, const std::array<int, 8>& ends) {
    int segment = 0;
    while (segment < 8 && magnitude > ends[static_cast<std::size_t>(segment)]) ++segment;
    return segment;
}

}  // namespace

std::uint8_t AlawEncodeSample(std::int16_t sample) {
    int value = sample >> 3;
    int mask = 0xD5;
    if (value < 0) {
        value = ~value;
        mask = 0x55;
    }
    const int segment = Segment(value, kAlawSegmentEnds);
    if (segment >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
    const int mantissa = (segment < 2 ? value >> 1 : value >> segment) & 0x0F;
    return static_cast<std::uint8_t>(((segment << 4) | mantissa) ^ mask);
}

std::int16_t AlawDecodeSample(std::uint8_t code) {
    const int value = code ^ 0x55;
    const int segment = (value & 0x70) >> 4;
    int magnitude = (value & 0x0F) << 4;
    if (segment == 0) {
        magnitude += 8;
    } else {
        magnitude = (magnitude + 0x108) << (segment - 1);
    }
    return static_cast<std::int16_t>((value & 0x80) != 0 ? magnitude : -magnitude);
}

std::uint8_t UlawEncodeSample(std::int16_t sample) {
    int value = sample >> 2;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    value = std::min(value, kUlawClip) + kUlawBias;
    const int segment = Segment(value, kUlawSegmentEnds);
    if (segment >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
    const int mantissa = (value >> (segment + 1)) & 0x0F;
    return static_cast<std::uint8_t>(((segment << 4) | mantissa) ^ mask);
}

std::int16_t UlawDecodeSample(std::uint8_t code) {
    const int value = ~code & 0xFF;
    const int magnitude = (((value & 0x0F) << 3) + 0x84) << ((value & 0x70) >> 4);
    return static_cast<std::int16_t>((value & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

int AlawEncodeBuffer(const std::int16_t* input, std::uint8_t* output, int count) {
    for (int i = 0; i < count; ++i) output[i] = AlawEncodeSample(input[i]);
    return count;
}

int AlawDecodeBuffer(const std::uint8_t* input, std::int16_t* output, int count) {
    for (int i = 0; i < count; ++i) output[i] = AlawDecodeSample(input[i]);
    return count;
}

int UlawEncodeBuffer(const std::int16_t* input, std::uint8_t* output, int count) {
    for (int i = 0; i < count; ++i) output[i] = UlawEncodeSample(input[i]);
    return count;
}

int UlawDecodeBuffer(const std::uint8_t* input, std::int16_t* output, int count) {
    for (int i = 0; i < count; ++i) output[i] = UlawDecodeSample(input[i]);
    return count;
}

void MixSamplesSaturate(std::int16_t* output, const std::int16_t* a, const std::int16_t* b, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        const int sum = static_cast<int>(a[i]) + static_cast<int>(b[i]);
        output[i] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
    }
}

}  // namespace ringwell
