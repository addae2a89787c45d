// Wave output: a sound device that plays 16-bit mono samples written to it, polled by its one user thread.
// The device keeps only what the system's own ring buffer holds: nothing is buffered on top of it, so the
// caller's fill is the whole playout delay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell::platform {

// How opening or driving a wave device went.
enum class WaveResult {
    Ok,
    NoDevice,     // the machine has no such sound device at all
    BadDeviceId,  // the numbered device does not exist
    Allocated,    // another program holds the device
    NoDriver,     // the sound system cannot be reached
    NoMemory,
    NotSupported,  // the device cannot do what was asked
    BadFormat,     // the device refuses the sample format or rate
    Failed,        // any other failure
};

// What a write did: how it went, and how many of the samples the device took. A device that is full takes
// fewer than it was given, and the rest is not played.
struct WaveWritten {
    WaveResult result = WaveResult::Ok;
    std::size_t samples = 0;
};

// The device id of the system's default device; numbered devices count from 0.
inline constexpr int kDefaultWaveDevice = -1;

class WaveOut {
  public:
    virtual ~WaveOut() = default;

    virtual WaveResult Open(int deviceId, std::uint32_t rate) = 0;
    // Queues the samples behind those already queued, as many as there is room for. An underrun is
    // recovered from first, so the samples then start a fresh stream.
    virtual WaveWritten Write(std::span<const std::int16_t> samples) = 0;
    // Samples written and not yet played.
    [[nodiscard]] virtual std::uint32_t Queued() = 0;
    // The most that can be queued; a write beyond it is cut short.
    [[nodiscard]] virtual std::uint32_t Capacity() = 0;
    // Samples played since the device opened.
    [[nodiscard]] virtual std::uint64_t Position() = 0;
    virtual WaveResult Pause() = 0;
    virtual WaveResult Restart() = 0;
    // Drops everything queued.
    virtual void Reset() = 0;
    virtual void Close() = 0;
};

}  // namespace ringwell::platform
