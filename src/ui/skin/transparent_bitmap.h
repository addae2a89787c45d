// Draws a skin bitmap onto the window with one colour of it left out, so that what lies under the
// bitmap shows through wherever the bitmap has that colour.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QRgb>

class QImage;

namespace ringwell {

// Draws the whole bitmap with its top-left corner at `at`. Pixels of `transparent` (compared without
// their alpha) leave the destination as it was; every other pixel is copied. False, with nothing drawn,
// for a bitmap with no pixels or a painter that is not painting.
bool DrawTransparentBitmap(QPainter& destination, const QImage& bitmap, QPoint at, QRgb transparent);

}  // namespace ringwell
