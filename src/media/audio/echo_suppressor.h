// The echo suppressor of the phone device: what was played (far end) and what was recorded (near end) go
// through it in 10 ms pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ringwell {

inline constexpr std::size_t kEchoPieceSamples = 80;

class EchoSuppressor {
  public:
    virtual ~EchoSuppressor() = default;

    // Starts afresh with a new state; false when none could be made, and audio then goes unsuppressed.
    virtual bool Restart() = 0;
    virtual void Free() = 0;
    [[nodiscard]] virtual bool IsActive() const = 0;

    virtual void FarEnd(std::span<const std::int16_t> piece) = 0;
    // `delay` is the echo path in milliseconds as the devices' positions give it.
    virtual void NearEnd(std::span<const std::int16_t> input, std::span<std::int16_t> output,
                         std::int16_t delay) = 0;
};

// The suppressor of the Hushwell library.
[[nodiscard]] std::unique_ptr<EchoSuppressor> NewHushwellSuppressor();

}  // namespace ringwell
