// A small baseline JPEG encoder for the decoder's tests: it writes pictures at any size, with each luma
// sampling the decoder supports, restart intervals and Huffman tables of chosen code lengths, and can
// bend one field of the headers to make the files the decoder must refuse.
#pragma once

#include <cstdint>
#include <vector>

namespace ringwell::test {

struct JpegWriterOptions {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    // Luma's horizontal and vertical sampling factors; chroma stays at 1 x 1 unless chromaFactors says.
    std::uint8_t lumaH = 1;
    std::uint8_t lumaV = 1;
    std::uint8_t chromaFactors = 0x11;
    std::uint16_t restartInterval = 0;
    bool writeRestartSegment = false;
    // Every Huffman code 16 bits long, the longest a table may hold.
    bool longCodes = false;
    int quality = 90;

    // Header fields to bend.
    std::uint8_t frameMarker = 0xC0;
    std::uint8_t precision = 8;
    std::uint8_t componentCount = 3;
    std::uint8_t scanComponentCount = 3;
    std::uint8_t firstComponentId = 1;
    std::uint8_t jfifMajor = 1;
    std::uint8_t thumbnailWidth = 0;
    std::uint8_t quantPrecision = 0;
    bool exifFirst = false;
    bool writeScan = true;
};

// Pixels are 0x00RRGGBB, width * height of them, top row first.
[[nodiscard]] std::vector<std::uint8_t> WriteTestJpeg(const std::vector<std::uint32_t>& pixels,
                                                      const JpegWriterOptions& options);

// A smooth picture with some detail: gradients crossed by a soft ripple.
[[nodiscard]] std::vector<std::uint32_t> MakeTestPattern(std::uint32_t width, std::uint32_t height);

}  // namespace ringwell::test
