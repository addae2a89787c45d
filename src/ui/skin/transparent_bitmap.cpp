#include "ui/skin/transparent_bitmap.h"

#include <QImage>

namespace ringwell {

bool DrawTransparentBitmap(QPainter& destination, const QImage& bitmap, QPoint at, QRgb transparent) {
    if (bitmap.isNull() || !destination.isActive()) return false;
    // The colour key is a colour of the bitmap's own pixels, whatever its format: look for it in 32-bit
    // form, and draw through an alpha channel that is clear exactly where the key was.
    QImage keyed = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent & RGB_MASK;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            row[x] = (row[x] & RGB_MASK) == key ? 0 : (row[x] | ~RGB_MASK);
        }
    }
    const QPainter::CompositionMode mode = destination.compositionMode();
    destination.setCompositionMode(QPainter::CompositionMode_SourceOver);
    destination.drawImage(at, keyed);
    destination.setCompositionMode(mode);
    return true;
}

}  // namespace ringwell
