#include "ui/dialogs/splash_screen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {

SplashScreen::SplashScreen() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("splashScreen"));
    setWindowTitle(QStringLiteral("Tessel CE"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0x1F, 0x3A, 0x4D));
    sky.setColorAt(1, QColor(0x2E, 0x6F, 0x73));
    painter.fillRect(rect(), sky);

    // The mark: two rings, one inside the other's edge, as a line rings within a call.
    const QPointF centre(kWidth / 2.0, 150);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xE8, 0xF1, 0xEE), 6));
    painter.drawEllipse(centre, 44, 44);
    painter.setPen(QPen(QColor(0x9F, 0xD8, 0xCB), 4));
    painter.drawEllipse(centre + QPointF(26, -26), 16, 16);

    painter.setPen(QColor(0xE8, 0xF1, 0xEE));
    QFont name = font();
    name.setPointSizeF(name.pointSizeF() * 1.6);
    name.setWeight(QFont::DemiBold);
    painter.setFont(name);
    painter.drawText(QRect(0, 212, kWidth, 32), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Ringwell"));

    painter.setFont(font());
    painter.drawText(QRect(30, 8, 100, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     DialogText("splash:Initializing", "Initializing ..."));
}

std::unique_ptr<SplashScreen> ShowSplashScreen() {
    auto splash = std::make_unique<SplashScreen>();
    splash->show();
    splash->repaint();
    // The phone's start holds the UI thread: the splash paints now or not at all.
    QCoreApplication::processEvents();
    return splash;
}

}  // namespace ringwell
