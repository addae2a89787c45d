#include "ui/skin/level_slider.h"

#include <algorithm>
#include <utility>

namespace ringwell {

void CSkinSlider::Create(const SkinRect& bounds, const SkinRect& knob, const SkinRect& track,
                         SkinHitMask hitMask, std::uint32_t minimum, std::uint32_t maximum) {
    bounds_ = bounds;
    knob_ = knob;
    track_ = track.IsEmpty() ? bounds : track;
    hitMask_ = std::move(hitMask);
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = maximum;
}

void CSkinSlider::SetUpKey(std::uint32_t code, KeyKind kind) { up_ = {true, kind, code}; }
void CSkinSlider::SetDownKey(std::uint32_t code, KeyKind kind) { down_ = {true, kind, code}; }

std::uint32_t CSkinSlider::Step() const {
    // A twentieth of the span, so that twenty steps cross it; a small span does not step at all.
    const auto span = static_cast<float>(maximum_ - minimum_);
    return static_cast<std::uint32_t>(static_cast<double>(span) * 0.05);
}

std::uint32_t CSkinSlider::PositionToValue(std::int32_t y) const {
    const std::int32_t top = Top();
    const std::int32_t bottom = Bottom();
    y = std::max(top, std::min(y, bottom));
    if (y == top) return maximum_;
    if (y == bottom) return minimum_;
    const auto value = static_cast<std::uint64_t>(maximum_ - minimum_) *
                           static_cast<std::uint64_t>(bottom - y) / static_cast<std::uint64_t>(bottom - top) +
                       minimum_;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, maximum_));
}

std::int32_t CSkinSlider::ValueToPosition(std::uint32_t value) const {
    const std::int32_t top = Top();
    const std::int32_t bottom = Bottom();
    value = std::max(minimum_, std::min(value, maximum_));
    if (value == minimum_) return bottom;
    if (value == maximum_) return top;
    const std::int64_t position = top + static_cast<std::int64_t>(maximum_ - value) * (bottom - top) /
                                            static_cast<std::int64_t>(maximum_ - minimum_);
    return static_cast<std::int32_t>(std::min<std::int64_t>(position, bottom));
}

void CSkinSlider::SetValue(std::uint32_t value, bool notify) {
    value_ = std::max(minimum_, std::min(value, maximum_));
    knob_.y = ValueToPosition(value_);
    if (notify) owner_.OnElementChanged(identifier_, value_);
    Invalidate(false);
}

void CSkinSlider::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Invalidate(true);
}

void CSkinSlider::Invalidate(bool force) {
    if (visible_ || force) owner_.InvalidateElement(track_);
}

void CSkinSlider::StepUp() {
    value_ = std::min(value_ + Step(), maximum_);
    AfterStep();
}

void CSkinSlider::StepDown() {
    const std::uint32_t step = Step();
    value_ = value_ >= minimum_ + step ? value_ - step : minimum_;
    AfterStep();
}

void CSkinSlider::AfterStep() {
    owner_.OnElementChanged(identifier_, value_);
    knob_.y = ValueToPosition(value_);
    Invalidate(false);
}

void CSkinSlider::OnMouseMove(SkinPoint p) {
    if (!visible_ || !dragging_) return;
    knob_.y = std::max(Top(), std::min(p.y - grabOffset_, Bottom()));
    value_ = PositionToValue(knob_.y);
    owner_.OnElementChanged(identifier_, value_);
    Invalidate(false);
}

bool CSkinSlider::OnButtonDown(SkinPoint p) {
    if (!visible_ || dragging_) return false;
    if (!track_.Contains(p)) return false;
    if (hitMask_ && hitMask_(p.x - track_.x, p.y - track_.y)) {
        SetVisible(false);
        return true;
    }
    if (knob_.Grown(kGrabMargin).Contains(p)) {
        grabOffset_ = p.y - knob_.y;
        dragging_ = true;
        OnMouseMove(p);
        return true;
    }
    if (p.y < knob_.y)
        StepUp();
    else
        StepDown();
    return true;
}

bool CSkinSlider::OnButtonUp(SkinPoint p) {
    if (!visible_ || !dragging_) return false;
    OnMouseMove(p);
    dragging_ = false;
    return true;
}

bool CSkinSlider::StepOnKey(std::uint32_t code, KeyKind kind) {
    if (!visible_ || dragging_) return false;
    if (up_.enabled && up_.kind == kind && up_.code == code) {
        StepUp();
        return true;
    }
    if (down_.enabled && down_.kind == kind && down_.code == code) {
        StepDown();
        return true;
    }
    return false;
}

bool CSkinSlider::OnKeyDown(std::uint32_t code) {
    StepOnKey(code, KeyKind::KeyDown);
    return false;
}

bool CSkinSlider::OnChar(std::uint32_t code) { return StepOnKey(code, KeyKind::Character); }

}  // namespace ringwell
