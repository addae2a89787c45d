#include "ui/window_paint_pace.h"

namespace ringwell {

std::uint64_t WindowPaintPace::DelayMs(std::uint64_t now, bool greyed) const {
    if (!drawn_ || now < lastDrawn_) return 0;
    const std::uint64_t interval = greyed ? settings_.greyIntervalMs : settings_.activeIntervalMs;
    const std::uint64_t since = now - lastDrawn_;
    return since >= interval ? 0 : interval - since;
}

}  // namespace ringwell
