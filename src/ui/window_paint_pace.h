// How the main window paces its drawing: no more often than once in a short interval while the user works
// in it, and, when the settings grey the window that lacks the focus, much more rarely while it is greyed.
#pragma once

#include <cstdint>

namespace ringwell {

struct WindowPaintSettings {
    // "settings:InactiveGreyness": how far toward grey the window is drawn while it lacks the focus, in
    // percent; 0 never greys it, and 100 or more draws it wholly grey.
    std::uint32_t inactiveGreyness = 0;
    // "settings:DoNotRepaintActiveMoreFrequentlyThanInMilliseconds".
    std::uint64_t activeIntervalMs = 100;
    // "settings:DoNotRepaintGreyMoreFrequentlyThanInMilliseconds".
    std::uint64_t greyIntervalMs = 1500;
    // A greyed window's call time moves this rarely; the one with the focus, every second.
    static constexpr std::uint64_t kGreyCallClockMs = 10000;
    static constexpr std::uint64_t kCallClockMs = 1000;

    // A window without the focus is greyed only where the settings ask for it.
    [[nodiscard]] bool Greys(bool hasFocus) const { return inactiveGreyness != 0 && !hasFocus; }
};

class WindowPaintPace {
  public:
    explicit WindowPaintPace(const WindowPaintSettings& settings) : settings_(settings) {}

    // How long a drawing asked for now waits: 0 when the interval since the last one has passed.
    [[nodiscard]] std::uint64_t DelayMs(std::uint64_t now, bool greyed) const;
    void Drawn(std::uint64_t now) {
        lastDrawn_ = now;
        drawn_ = true;
    }

  private:
    const WindowPaintSettings& settings_;
    std::uint64_t lastDrawn_ = 0;
    bool drawn_ = false;
};

}  // namespace ringwell
