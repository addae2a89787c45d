// Sample-rate conversion by linear interpolation on a time grid common to both rates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/voice/voice_object_result.h"

namespace ringwell {

class CVoiceResampler {
  public:
    CVoiceResampler(int inputRate, int outputRate) : inputRate_(inputRate), outputRate_(outputRate) {}

    // Fails when either rate is not positive.
    int Init();
    void Close() { converter_.reset(); }

    // Converts as much of input as fits into output; consumed and written report the counts. Returns 0, or 1
    // when closed.
    int Process(std::span<const std::int16_t> input, std::span<std::int16_t> output, std::size_t& consumed,
                std::size_t& written);

  private:
    struct Converter {
        std::int64_t inputStep = 0;
        std::int64_t outputStep = 0;
        bool started = false;
        std::int64_t lastInputTime = 0;
        std::int64_t outputTime = 0;
        std::int16_t lastInput = 0;
    };

    int inputRate_;
    int outputRate_;
    std::optional<Converter> converter_;
};

}  // namespace ringwell
