// The machine's sound devices as the audio manager sees them: whether there are any, which rates they
// take, and new wave inputs and outputs over them.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wave_in.h"
#include "platform/wave_out.h"

namespace ringwell::platform {

enum class WaveDirection { Output, Input };

class WaveDevices {
  public:
    virtual ~WaveDevices() = default;

    // False when no device of that direction can be reached now; asked again before every open.
    [[nodiscard]] virtual bool HasDevice(WaveDirection direction) = 0;
    [[nodiscard]] virtual bool SupportsRate(WaveDirection direction, int deviceId, std::uint32_t rate) = 0;
    [[nodiscard]] virtual std::unique_ptr<WaveOut> NewOutput() = 0;
    [[nodiscard]] virtual std::unique_ptr<WaveIn> NewInput() = 0;
};

// The sound devices through ALSA; its "default" device reaches PipeWire and PulseAudio.
[[nodiscard]] std::unique_ptr<WaveDevices> NewAlsaWaveDevices();

}  // namespace ringwell::platform
