// What the codec manager and its components read from the settings: the configured codec list and each
// codec's own values. Read afresh whenever a line's codecs are made, so a changed setting takes effect at
// the next call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "components/payload_type.h"

namespace ringwell {

struct CodecComponentSettings {
    static constexpr std::uint32_t kDefaultG711SamplesPerFrame = 160;
    static constexpr std::uint32_t kDefaultG729FramesPerPacket = 1;
    static constexpr std::uint32_t kDefaultSpeexQuality = 8;
    static constexpr std::uint32_t kDefaultSpeexComplexity = 4;

    // "g711u:SamplesPerFrame", "g711a:SamplesPerFrame"
    std::uint32_t g711uSamplesPerFrame = kDefaultG711SamplesPerFrame;
    std::uint32_t g711aSamplesPerFrame = kDefaultG711SamplesPerFrame;
    // "g729:FramesPerPacket"
    std::uint32_t g729FramesPerPacket = kDefaultG729FramesPerPacket;
    // "Speex:SpeexQuality", "Speex:SpeexComplexity"
    std::uint32_t speexQuality = kDefaultSpeexQuality;
    std::uint32_t speexComplexity = kDefaultSpeexComplexity;
};

struct CodecManagerSettings {
    // The internal payload type of each entry of the codec list ("codecs:codec1", ...), in list order.
    std::vector<PayloadType> codecList;
    CodecComponentSettings components;

    // The position of the first entry of that payload type, or nothing.
    [[nodiscard]] std::optional<std::size_t> FindCodecIndex(PayloadType type) const;
};

using CodecSettingsReader = std::function<CodecManagerSettings()>;

// Reads the program's settings store; the defaults before it is there.
[[nodiscard]] CodecManagerSettings ReadCodecManagerSettings();

}  // namespace ringwell
