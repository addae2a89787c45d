// A key of the skin, drawn as a rounded shape with a label and lit while checked, and the conversions of
// the skin's rectangles and colours into the toolkit's.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRect>
#include <cstdint>
#include <string_view>

#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_rect.h"

namespace ringwell {

// 0xRRGGBB, opaque.
[[nodiscard]] QColor Rgb(std::uint32_t rgb);
[[nodiscard]] QRect ToQRect(const SkinRect& r);

class SkinButton : public QAbstractButton {
  public:
    SkinButton(const SkinLayout& skin, std::string_view fillColour, const QString& label, const QString& tip,
               QWidget* parent);

    // A skin whose background already shows a state of the button leaves that state undrawn; the button
    // still takes its presses.
    void SetPaintedStates(bool normal, bool pressed) {
        paintNormal_ = normal;
        paintPressed_ = pressed;
    }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    QColor text_;
    QColor on_;
    bool paintNormal_ = true;
    bool paintPressed_ = true;
};

}  // namespace ringwell
