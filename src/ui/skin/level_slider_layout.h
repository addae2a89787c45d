// Where a level slider stands, read from the skin: its track (the pop-up it is drawn on), the bounds that
// the knob travels in, the knob, and the part of the track whose tap puts the slider away.
#pragma once

#include <cstdint>

#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_rect.h"

namespace ringwell {

struct LevelSliderLayout {
    // In the window's coordinates; where the skin gives no track, the bounds.
    SkinRect track;
    // The rest in the track's own coordinates, from its corner.
    SkinRect bounds;
    SkinRect knob;
    // Empty: no tap on the track puts the slider away.
    SkinRect hitMask;
};

// The shared hit mask: one for both sliders, from the track's corner.
inline constexpr std::string_view kSliderHitMaskElement = "slider_hit_mask";

// The slider of that identifier (CSkinSlider::kMicrophoneId or kSpeakerId): bounds from "*_area_ce", knob
// from "*_knob_ce", track from "*_background".
[[nodiscard]] LevelSliderLayout ReadLevelSliderLayout(const SkinLayout& skin, std::uint32_t identifier);

}  // namespace ringwell
