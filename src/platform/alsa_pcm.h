// An ALSA PCM opened without blocking for 16-bit mono samples at one rate, and the mapping of ALSA's
// errors to wave results. Only the wave devices use it.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>

#include "platform/wave_out.h"

namespace ringwell::platform {

// The ALSA name of a device id: "default" for the default device, "plughw:N" for a numbered one.
[[nodiscard]] std::string AlsaDeviceName(int deviceId);

// The wave result of a negative ALSA error code from opening or configuring a device.
[[nodiscard]] WaveResult AlsaOpenResult(int error, int deviceId);

class AlsaPcm {
  public:
    AlsaPcm() = default;
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;
    ~AlsaPcm() { Close(); }

    // Opens and configures the device. `bufferMilliseconds` is the capacity of the system's ring buffer,
    // which bounds how much may be queued; it adds no delay by itself.
    WaveResult Open(int deviceId, snd_pcm_stream_t stream, std::uint32_t rate,
                    std::uint32_t bufferMilliseconds);
    void Close();

    // After an underrun or overrun (-EPIPE) or a suspend (-ESTRPIPE): true when the stream is usable again.
    bool Recover(int error);

    [[nodiscard]] snd_pcm_t* handle() const { return pcm_; }
    [[nodiscard]] bool IsOpen() const { return pcm_ != nullptr; }
    [[nodiscard]] snd_pcm_uframes_t bufferFrames() const { return bufferFrames_; }

  private:
    snd_pcm_t* pcm_ = nullptr;
    snd_pcm_uframes_t bufferFrames_ = 0;
};

// Whether the device opens at all, and whether it takes the rate without resampling.
[[nodiscard]] bool AlsaDeviceOpens(int deviceId, snd_pcm_stream_t stream);
[[nodiscard]] bool AlsaSupportsRate(int deviceId, snd_pcm_stream_t stream, std::uint32_t rate);

}  // namespace ringwell::platform
