// The picture of a window that lacks the focus, drawn part of the way toward grey.
#pragma once

#include <QImage>
#include <cstdint>

namespace ringwell {

// Each pixel moves toward its own brightness by `greyness` percent (100 and above: wholly grey); the
// picture's alpha stays.
[[nodiscard]] QImage GreyedImage(const QImage& image, std::uint32_t greyness);

}  // namespace ringwell
