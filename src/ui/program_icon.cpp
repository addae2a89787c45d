#include "ui/program_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

namespace ringwell {
namespace {

// The design's own square, in which every measure below is given.
constexpr double kDesignSize = 128;
constexpr QRgb kIdleBackground = 0x2F6FDE;
constexpr QRgb kIdleRing = 0x8FB3EF;
// A ringing call: the green of the call key, and a white ring around the handset.
constexpr QRgb kRingingBackground = 0x2E9E5B;
constexpr QRgb kRingingRing = 0xFFFFFF;
constexpr QRgb kHandset = 0xFFFFFF;

// The handset's outline: from its first point, each piece a cubic curve (two control points and an end)
// or, where both control points are empty, a straight line to the end.
struct HandsetPiece {
    QPointF control1, control2, end;
};
constexpr QPointF kHandsetStart{47.8, 60.4};
const std::array<HandsetPiece, 14> kHandsetOutline = {{
    {{52.0, 68.8}, {59.2, 75.7}, {67.6, 80.2}},
    {{}, {}, {74.2, 73.6}},
    {{75.1, 72.7}, {76.3, 72.4}, {77.2, 73.0}},
    {{80.5, 74.2}, {84.1, 74.8}, {88.0, 74.8}},
    {{89.8, 74.8}, {91.0, 76.0}, {91.0, 77.8}},
    {{}, {}, {91.0, 88.0}},
    {{91.0, 89.8}, {89.8, 91.0}, {88.0, 91.0}},
    {{59.8, 91.0}, {37.0, 68.2}, {37.0, 40.0}},
    {{37.0, 38.2}, {38.2, 37.0}, {40.0, 37.0}},
    {{}, {}, {50.5, 37.0}},
    {{52.3, 37.0}, {53.5, 38.2}, {53.5, 40.0}},
    {{53.5, 43.9}, {54.1, 47.5}, {55.3, 50.8}},
    {{55.6, 51.7}, {55.3, 52.9}, {54.7, 53.8}},
    {{}, {}, kHandsetStart},
}};

QPainterPath HandsetPath() {
    QPainterPath path(kHandsetStart);
    for (const HandsetPiece& piece : kHandsetOutline) {
        if (piece.control1.isNull() && piece.control2.isNull())
            path.lineTo(piece.end);
        else
            path.cubicTo(piece.control1, piece.control2, piece.end);
    }
    path.closeSubpath();
    return path;
}

// Paints the icon into any square, sharp at every size, so the tray's and the task bar's are alike.
class ProgramIconEngine : public QIconEngine {
  public:
    explicit ProgramIconEngine(ProgramIconLook look) : look_(look) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const double side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / kDesignSize, side / kDesignSize);
        const bool ringing = look_ == ProgramIconLook::Ringing;
        QColor background(ringing ? kRingingBackground : kIdleBackground);
        if (mode == QIcon::Disabled) background = QColor::fromHsv(background.hue(), 0, background.value());
        painter->setPen(Qt::NoPen);
        painter->setBrush(background);
        painter->drawRoundedRect(QRectF(4, 4, 120, 120), 28, 28);
        painter->setPen(QPen(QColor(ringing ? kRingingRing : kIdleRing), 7));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QPointF(64, 64), 42, 42);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(kHandset));
        painter->drawPath(HandsetPath());
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    // The toolkit owns the copy it asks for.
    [[nodiscard]] QIconEngine* clone() const override { return new ProgramIconEngine(look_); }

  private:
    ProgramIconLook look_;
};

}  // namespace

QIcon ProgramIcon(ProgramIconLook look) {
    // The icon takes the engine over.
    return QIcon(new ProgramIconEngine(look));
}

}  // namespace ringwell
