#include "codecs/voice/adpcm.h"

#include <algorithm>
#include <array>

namespace ringwell {
namespace {

constexpr std::array<int, kAdpcmMaxStepIndex + 1> kSteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<int, 8> kIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kSignBit = 8;

struct Coder {
    int predicted;
    int index;

    explicit Coder(const AdpcmState& s)
        : predicted(s.predicted), index(std::clamp(static_cast<int>(s.stepIndex), 0, kAdpcmMaxStepIndex)) {}

    void Store(AdpcmState& s) const {
        s.predicted = static_cast<std::int16_t>(predicted);
        s.stepIndex = static_cast<std::int8_t>(index);
    }

    // Applies one code: the reconstructed sample that both sides now hold.
    void Apply(int code) {
        const int step = kSteps[static_cast<std::size_t>(index)];
        int delta = step >> 3;
        if ((code & 4) != 0) delta += step;
        if ((code & 2) != 0) delta += step >> 1;
        if ((code & 1) != 0) delta += step >> 2;
        predicted = std::clamp((code & kSignBit) != 0 ? predicted - delta : predicted + delta, -32768, 32767);
        index = std::clamp(index + kIndexAdjust[static_cast<std::size_t>(code & 7)], 0, kAdpcmMaxStepIndex);
    }

    int Encode(int sample) {
        const int step = kSteps[static_cast<std::size_t>(index)];
        int diff = sample - predicted;
        int code = 0;
        if (diff < 0) {
            code = kSignBit;
            diff = -diff;
        }
        if (diff >= step) {
            code |= 4;
            diff -= step;
        }
        if (diff >= step >> 1) {
            code |= 2;
            diff -= step >> 1;
        }
        if (diff >= step >> 2) code |= 1;
        Apply(code);
        return code;
    }
};

}  // namespace

std::size_t AdpcmEncode(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
                        AdpcmState& state) {
    const std::size_t bytes = std::min((samples.size() + 1) / 2, codes.size());
    Coder coder(state);
    for (std::size_t b = 0; b < bytes; ++b) {
        const int high = coder.Encode(samples[2 * b]);
        const int low = 2 * b + 1 < samples.size() ? coder.Encode(samples[2 * b + 1]) : 0;
        codes[b] = static_cast<std::uint8_t>((high << 4) | low);
    }
    coder.Store(state);
    return bytes;
}

std::size_t AdpcmDecode(std::span<const std::uint8_t> codes, std::span<std::int16_t> samples,
                        AdpcmState& state) {
    Coder coder(state);
    std::size_t written = 0;
    for (const std::uint8_t byte : codes) {
        for (const int code : {byte >> 4, byte & 0x0F}) {
            if (written == samples.size()) {
                coder.Store(state);
                return written;
            }
            coder.Apply(code);
            samples[written++] = static_cast<std::int16_t>(coder.predicted);
        }
    }
    coder.Store(state);
    return written;
}

}  // namespace ringwell
