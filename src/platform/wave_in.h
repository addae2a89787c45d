// Wave input: a sound device that records 16-bit mono samples, read without waiting by its one user thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/wave_out.h"

namespace ringwell::platform {

class WaveIn {
  public:
    virtual ~WaveIn() = default;

    virtual WaveResult Open(int deviceId, std::uint32_t rate) = 0;
    virtual WaveResult Start() = 0;
    // Samples recorded and not yet read. An overrun is recovered from: what was lost stays lost.
    [[nodiscard]] virtual std::size_t Available() = 0;
    // Reads up to the span's size without waiting; the count read.
    virtual std::size_t Read(std::span<std::int16_t> samples) = 0;
    // Samples recorded since the device started.
    [[nodiscard]] virtual std::uint64_t Position() = 0;
    // Drops everything recorded and not read.
    virtual void Reset() = 0;
    virtual void Close() = 0;
};

}  // namespace ringwell::platform
