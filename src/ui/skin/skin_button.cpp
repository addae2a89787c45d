#include "ui/skin/skin_button.h"

#include <QPainter>

namespace ringwell {

QColor Rgb(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000U | rgb)); }

QRect ToQRect(const SkinRect& r) { return {r.x, r.y, r.width, r.height}; }

SkinButton::SkinButton(const SkinLayout& skin, std::string_view fillColour, const QString& label,
                       const QString& tip, QWidget* parent)
    : QAbstractButton(parent),
      fill_(Rgb(skin.Colour(fillColour))),
      text_(Rgb(fillColour == "key" ? skin.Colour("key_text") : 0xFFFFFF)),
      on_(Rgb(skin.Colour("key_on"))) {
    setText(label);
    setToolTip(tip);
    setAccessibleName(tip.isEmpty() ? label : tip);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void SkinButton::paintEvent(QPaintEvent*) {
    if (!(isDown() ? paintPressed_ : paintNormal_)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = isChecked() ? on_ : fill_;
    QColor ink = isChecked() ? QColor(Qt::white) : text_;
    if (!isEnabled()) {
        fill.setAlpha(90);
        ink.setAlpha(120);
    } else if (isDown()) {
        fill = fill.darker(115);
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 7, 7);
    painter.setPen(ink);
    QFont font = painter.font();
    // A key of one character (the dial pad's) reads at a glance; a word fits the key's height.
    const bool glyph = text().size() == 1;
    font.setPixelSize(height() >= 36 ? 14 : glyph ? 14 : height() <= 24 ? 9 : 11);
    font.setWeight(height() >= 36 || glyph ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
}

}  // namespace ringwell
