#include "ui/skin/level_slider_layout.h"

#include "ui/skin/level_slider.h"

namespace ringwell {
namespace {

SkinRect From(const SkinRect& rect, const SkinRect& origin) {
    return {rect.x - origin.x, rect.y - origin.y, rect.width, rect.height};
}

}  // namespace

LevelSliderLayout ReadLevelSliderLayout(const SkinLayout& skin, std::uint32_t identifier) {
    const bool speaker = identifier == CSkinSlider::kSpeakerId;
    const SkinRect bounds = skin.Rect(speaker ? "speaker_area_ce" : "microphone_area_ce");
    const SkinRect knob = skin.Rect(speaker ? "speaker_knob_ce" : "microphone_knob_ce");
    const SkinRect background = skin.Rect(speaker ? "speaker_background" : "microphone_background");
    const SkinRect track = background.IsEmpty() ? bounds : background;
    return {track, From(bounds, track), From(knob, track), skin.Rect(kSliderHitMaskElement)};
}

}  // namespace ringwell
