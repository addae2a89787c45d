// The speaker and microphone levels shown on the user's meters: sent at most once a period, only when one
// of them changed, and brought back to 0 when nothing has refreshed them for a while.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "components/ui_manager_interface.h"
#include "core/time/tick.h"

namespace ringwell {

class AudioMeters {
  public:
    static constexpr std::uint64_t kStaleAfterMs = 10000;

    explicit AudioMeters(const TickClock& clock) : clock_(clock) {}

    void SetUi(IUiManager* ui) { ui_ = ui; }
    void SetPeriod(std::uint32_t milliseconds) { periodMs_ = milliseconds; }

    void SetMicrophoneLevel(std::uint32_t level);
    void SetSpeakerLevel(std::uint32_t level);
    // A level last sent as more than 0 and not refreshed for kStaleAfterMs becomes 0.
    void ClearStale();

    [[nodiscard]] std::uint32_t microphoneLevel() const { return microphone_.level; }
    [[nodiscard]] std::uint32_t speakerLevel() const { return speaker_.level; }

  private:
    struct Level {
        std::uint32_t level = 0;
        std::uint64_t setAt = 0;
    };
    void Send();

    const TickClock& clock_;
    IUiManager* ui_ = nullptr;
    std::uint32_t periodMs_ = 500;
    Level microphone_;
    Level speaker_;
    std::optional<std::uint64_t> lastSendAt_;
    // speaker, microphone
    std::pair<std::uint32_t, std::uint32_t> lastSent_{0, 0};
};

}  // namespace ringwell
