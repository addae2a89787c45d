// A vertical level control of the main window, the microphone or the speaker level: it pops up, follows
// a dragged knob, steps on taps and keys, reports every change to its owner and hides itself again on a
// tap on the marked part of its track.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/skin/skin_rect.h"

namespace ringwell {

// What a slider reaches of the window that holds it.
class ISkinElementOwner {
  public:
    virtual void InvalidateElement(const SkinRect& area) = 0;
    virtual void OnElementChanged(std::uint32_t identifier, std::uint32_t value) = 0;

  protected:
    ~ISkinElementOwner() = default;
};

// Taps on its set points, relative to the track's corner, hide the slider.
using SkinHitMask = std::function<bool(std::int32_t x, std::int32_t y)>;

class CSkinSlider {
  public:
    static constexpr std::uint32_t kMicrophoneId = 100;
    static constexpr std::uint32_t kSpeakerId = 101;
    // A tap this close around the knob still grabs it.
    static constexpr std::int32_t kGrabMargin = 5;

    enum class KeyKind : std::uint32_t { KeyDown = 0, Character = 1 };

    CSkinSlider(ISkinElementOwner& owner, std::uint32_t identifier)
        : owner_(owner), identifier_(identifier) {}

    // An empty track rectangle stands for the bounds. The value starts at the maximum; the knob stays where
    // the skin put it until the first SetValue or drag.
    void Create(const SkinRect& bounds, const SkinRect& knob, const SkinRect& track, SkinHitMask hitMask,
                std::uint32_t minimum, std::uint32_t maximum);
    void SetUpKey(std::uint32_t code, KeyKind kind);
    void SetDownKey(std::uint32_t code, KeyKind kind);

    void SetValue(std::uint32_t value, bool notify);
    [[nodiscard]] std::uint32_t GetValue() const { return value_; }
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const { return visible_; }
    [[nodiscard]] bool IsDragging() const { return dragging_; }

    // The events of the window; true when taken.
    void OnMouseMove(SkinPoint p);
    bool OnButtonDown(SkinPoint p);
    bool OnButtonUp(SkinPoint p);
    // Steps on a bound key, but never takes it, so that the other slider sees it too.
    bool OnKeyDown(std::uint32_t code);
    bool OnChar(std::uint32_t code);

    [[nodiscard]] const SkinRect& Bounds() const { return bounds_; }
    [[nodiscard]] const SkinRect& Knob() const { return knob_; }
    [[nodiscard]] const SkinRect& Track() const { return track_; }
    [[nodiscard]] std::uint32_t Identifier() const { return identifier_; }
    [[nodiscard]] std::uint32_t Step() const;

    [[nodiscard]] std::uint32_t PositionToValue(std::int32_t y) const;
    [[nodiscard]] std::int32_t ValueToPosition(std::uint32_t value) const;

  private:
    struct KeyBinding {
        bool enabled = false;
        KeyKind kind = KeyKind::Character;
        std::uint32_t code = 0;
    };

    [[nodiscard]] std::int32_t Top() const { return bounds_.y; }
    [[nodiscard]] std::int32_t Bottom() const { return bounds_.height - knob_.height + bounds_.y; }
    void StepUp();
    void StepDown();
    void AfterStep();
    void Invalidate(bool force);
    bool StepOnKey(std::uint32_t code, KeyKind kind);

    ISkinElementOwner& owner_;
    std::uint32_t identifier_;
    SkinRect bounds_;
    SkinRect knob_;
    SkinRect track_;
    SkinHitMask hitMask_;
    std::uint32_t value_ = 0;
    std::uint32_t minimum_ = 0;
    std::uint32_t maximum_ = 0;
    bool visible_ = true;
    bool dragging_ = false;
    std::int32_t grabOffset_ = 0;
    KeyBinding up_;
    KeyBinding down_;
};

}  // namespace ringwell
