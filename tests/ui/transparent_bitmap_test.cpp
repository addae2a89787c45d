#include "ui/skin/transparent_bitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace ringwell {
namespace {

constexpr QRgb kKey = qRgb(255, 0, 255);
constexpr QRgb kUnder = qRgb(10, 20, 30);

QImage Canvas() {
    QImage canvas(6, 4, QImage::Format_RGB32);
    canvas.fill(kUnder);
    return canvas;
}

TEST(TransparentBitmap, TheKeyColourLetsTheDestinationShowThrough) {
    QImage bitmap(2, 2, QImage::Format_RGB888);
    bitmap.setPixel(0, 0, kKey);
    bitmap.setPixel(1, 0, qRgb(1, 2, 3));
    bitmap.setPixel(0, 1, qRgb(200, 100, 50));
    bitmap.setPixel(1, 1, kKey);

    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        ASSERT_TRUE(DrawTransparentBitmap(painter, bitmap, QPoint(3, 1), kKey));
    }
    EXPECT_EQ(canvas.pixel(3, 1), kUnder);
    EXPECT_EQ(canvas.pixel(4, 1), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(3, 2), qRgb(200, 100, 50));
    EXPECT_EQ(canvas.pixel(4, 2), kUnder);
    // Nothing outside the bitmap's place is touched.
    EXPECT_EQ(canvas.pixel(2, 1), kUnder);
    EXPECT_EQ(canvas.pixel(5, 3), kUnder);
}

TEST(TransparentBitmap, ABitmapWithoutTheKeyIsAPlainCopy) {
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(qRgb(7, 8, 9));
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        ASSERT_TRUE(DrawTransparentBitmap(painter, bitmap, QPoint(0, 0), kKey));
    }
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.pixel(x, y), qRgb(7, 8, 9)) << x << "," << y;
    }
    EXPECT_EQ(canvas.pixel(3, 0), kUnder);
}

TEST(TransparentBitmap, NoBitmapOrNoPainterDrawsNothing) {
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        EXPECT_FALSE(DrawTransparentBitmap(painter, QImage(), QPoint(0, 0), kKey));
    }
    QPainter idle;
    QImage bitmap(1, 1, QImage::Format_RGB32);
    bitmap.fill(qRgb(1, 1, 1));
    EXPECT_FALSE(DrawTransparentBitmap(idle, bitmap, QPoint(0, 0), kKey));
    EXPECT_EQ(canvas.pixel(0, 0), kUnder);
}

}  // namespace
}  // namespace ringwell
