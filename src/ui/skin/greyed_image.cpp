#include "ui/skin/greyed_image.h"

#include <QColor>
#include <algorithm>

namespace ringwell {

QImage GreyedImage(const QImage& image, std::uint32_t greyness) {
    const int percent = static_cast<int>(std::min<std::uint32_t>(greyness, 100));
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = row[x];
            const int grey = qGray(pixel);
            const auto toward = [&](int channel) { return channel + (grey - channel) * percent / 100; };
            row[x] = qRgba(toward(qRed(pixel)), toward(qGreen(pixel)), toward(qBlue(pixel)), qAlpha(pixel));
        }
    }
    return out;
}

}  // namespace ringwell
