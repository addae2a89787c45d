// Feeds arbitrary bytes to the JPEG decoder. It must either refuse them with a message or give a picture
// of the size it states, no larger than the decoder's limit, and never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_check.h"
#include "web/jpeg_decoder.h"

using ringwell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ringwell::JpegDecoder;
    JpegDecoder decoder(std::span<const std::uint8_t>(data, size));
    const auto picture = decoder.TakePicture();
    Check(picture.has_value() == decoder.GetMessage().empty());
    if (!picture) return 0;
    Check(picture->width >= 1 && picture->width <= JpegDecoder::kMaxSide);
    Check(picture->height >= 1 && picture->height <= JpegDecoder::kMaxSide);
    Check(picture->pixels.size() == std::size_t{picture->width} * picture->height);
    return 0;
}
