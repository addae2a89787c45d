#include "codecs/voice/voice_resampler.h"

#include <algorithm>
#include <numeric>

namespace ringwell {

int CVoiceResampler::Init() {
    if (inputRate_ <= 0 || outputRate_ <= 0) return kVoiceObjectInitFailed;
    const std::int64_t period = std::lcm(std::int64_t{inputRate_}, std::int64_t{outputRate_});
    Converter converter;
    converter.inputStep = period / inputRate_;
    converter.outputStep = period / outputRate_;
    converter_ = converter;
    return 0;
}

int CVoiceResampler::Process(std::span<const std::int16_t> input, std::span<std::int16_t> output,
                             std::size_t& consumed, std::size_t& written) {
    consumed = 0;
    written = 0;
    if (!converter_) return 1;
    Converter& c = *converter_;
    if (input.empty() || output.empty()) return 0;

    std::size_t in = 0;
    std::size_t out = 0;
    const auto consume = [&] {
        while (in < input.size() && c.lastInputTime + c.inputStep <= c.outputTime) {
            c.lastInput = input[in++];
            c.lastInputTime += c.inputStep;
        }
        if (c.outputTime == c.lastInputTime) c.outputTime = c.lastInputTime = 0;
    };

    if (!c.started) {
        c.lastInput = input[in++];
        c.lastInputTime = 0;
        output[out++] = c.lastInput;
        c.started = true;
        c.outputTime = c.outputStep;
        consume();
    }
    const auto limit = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(output.size()),
                               static_cast<std::int64_t>(input.size()) * c.inputStep / c.outputStep + 1));
    while (out < limit) {
        consume();
        if (in >= input.size()) break;
        const std::int64_t next = input[in];
        const std::int64_t value =
            c.lastInput + (next - c.lastInput) * (c.outputTime - c.lastInputTime) / c.inputStep;
        output[out++] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
        c.outputTime += c.outputStep;
    }
    consume();
    consumed = in;
    written = out;
    return 0;
}

}  // namespace ringwell
