// Decodes the provider's small security picture: baseline, Huffman-coded JFIF with three YCbCr
// components, 8-bit samples and tables, and chroma at most as dense as luma. Anything else is refused with
// a message that says why; every length, table and dimension the file states is checked before use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "components/picture.h"

namespace ringwell {

class JpegDecoder {
  public:
    // Neither side of a picture may exceed this: the security picture is a few hundred pixels wide, and a
    // file may claim 65535 x 65535.
    static constexpr std::uint32_t kMaxSide = 4096;

    // Decodes at once.
    explicit JpegDecoder(std::span<const std::uint8_t> bytes);

    // Empty after a decode that succeeded, else why the picture was refused.
    [[nodiscard]] const std::string& GetMessage() const { return message_; }
    // The picture, once; nothing after a refusal or when already taken.
    [[nodiscard]] std::optional<Picture> TakePicture();

  private:
    std::string message_;
    std::optional<Picture> picture_;
};

}  // namespace ringwell
