#include "web/jpeg_test_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ringwell::test {
namespace {

constexpr std::array<std::uint8_t, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr std::array<int, 64> kLumaQuant = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

struct HuffmanCodes {
    std::array<std::uint8_t, 16> counts{};
    std::vector<std::uint8_t> symbols;
    // Code and length of each symbol.
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};

    void Assign() {
        std::uint32_t c = 0;
        std::size_t k = 0;
        for (std::size_t l = 1; l <= 16; ++l) {
            for (std::size_t i = 0; i < counts[l - 1]; ++i, ++k) {
                code[symbols[k]] = static_cast<std::uint16_t>(c++);
                length[symbols[k]] = static_cast<std::uint8_t>(l);
            }
            c <<= 1;
        }
    }
};

HuffmanCodes DcTable(bool longCodes) {
    HuffmanCodes table;
    for (std::uint8_t s = 0; s < 12; ++s) table.symbols.push_back(s);
    if (longCodes)
        table.counts[15] = 12;
    else
        table.counts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    table.Assign();
    return table;
}

HuffmanCodes AcTable(bool longCodes) {
    HuffmanCodes table;
    // Short runs of small values are the common symbols and get the short codes.
    std::vector<std::uint8_t> symbols = {0x00, 0xF0};
    for (std::uint8_t run = 0; run < 16; ++run)
        for (std::uint8_t size = 1; size <= 10; ++size)
            symbols.push_back(static_cast<std::uint8_t>(run << 4 | size));
    std::stable_sort(symbols.begin() + 2, symbols.end(), [](std::uint8_t a, std::uint8_t b) {
        return (a >> 4) + (a & 15) < (b >> 4) + (b & 15);
    });
    std::swap(symbols[1], symbols[2]);  // EOB and the first small value before ZRL
    table.symbols = symbols;
    if (longCodes)
        table.counts[15] = 162;
    else
        table.counts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125};
    table.Assign();
    return table;
}

class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<std::uint8_t>((static_cast<std::uint32_t>(byte_) << 1U) | ((bits >> i) & 1U));
            if (++filled_ == 8) Flush();
        }
    }
    // Pads the last byte with one bits.
    void Align() {
        while (filled_ != 0) Put(1, 1);
    }

  private:
    void Flush() {
        out_.push_back(byte_);
        if (byte_ == 0xFF) out_.push_back(0x00);
        byte_ = 0;
        filled_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t byte_ = 0;
    int filled_ = 0;
};

int Category(int value) {
    int magnitude = std::abs(value);
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

void PutValue(BitWriter& bits, int value, int category) {
    if (category == 0) return;
    const int coded = value < 0 ? value + (1 << category) - 1 : value;
    bits.Put(static_cast<std::uint32_t>(coded), category);
}

void PutSymbol(BitWriter& bits, const HuffmanCodes& table, std::uint8_t symbol) {
    bits.Put(table.code[symbol], table.length[symbol]);
}

std::array<int, 64> ForwardDct(const std::array<float, 64>& samples, const std::array<int, 64>& quant) {
    std::array<int, 64> out{};
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += (samples[static_cast<std::size_t>(y * 8 + x)] - 128.0) *
                           std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
            const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
            const double cv = v == 0 ? std::numbers::sqrt2 / 2 : 1.0;
            const auto i = static_cast<std::size_t>(v * 8 + u);
            out[i] = static_cast<int>(std::lround(0.25 * cu * cv * sum / quant[i]));
        }
    }
    return out;
}

void PutSegment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& body) {
    out.push_back(0xFF);
    out.push_back(marker);
    const std::size_t length = body.size() + 2;
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), body.begin(), body.end());
}

void PutHuffman(std::vector<std::uint8_t>& body, std::uint8_t head, const HuffmanCodes& table) {
    body.push_back(head);
    body.insert(body.end(), table.counts.begin(), table.counts.end());
    body.insert(body.end(), table.symbols.begin(), table.symbols.end());
}

}  // namespace

std::vector<std::uint32_t> MakeTestPattern(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Slopes in pixels, not in fractions of the picture, so that a tiny picture is as smooth as a
            // large one and chroma upsampling of any kind gives nearly the same result.
            const double fx = static_cast<double>(x % 64);
            const double fy = static_cast<double>(y % 64);
            const double ripple = 12 * std::sin(x * 0.2) * std::cos(y * 0.15);
            const auto r = static_cast<std::uint32_t>(std::clamp(40 + 3 * fx + ripple, 0.0, 255.0));
            const auto g = static_cast<std::uint32_t>(std::clamp(60 + 2.5 * fy - ripple, 0.0, 255.0));
            const auto b =
                static_cast<std::uint32_t>(std::clamp(220 - 0.04 * fx * fy + ripple / 2, 0.0, 255.0));
            pixels[static_cast<std::size_t>(y) * width + x] = r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

std::vector<std::uint8_t> WriteTestJpeg(const std::vector<std::uint32_t>& pixels,
                                        const JpegWriterOptions& o) {
    const std::uint32_t w = o.width;
    const std::uint32_t h = o.height;
    std::array<int, 64> quant{};
    const int scale = o.quality < 50 ? 5000 / o.quality : 200 - 2 * o.quality;
    for (std::size_t i = 0; i < 64; ++i) quant[i] = std::clamp((kLumaQuant[i] * scale + 50) / 100, 1, 255);

    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    if (o.exifFirst) PutSegment(out, 0xE1, {'E', 'x', 'i', 'f', 0, 0});
    PutSegment(out, 0xE0, {'J', 'F', 'I', 'F', 0, o.jfifMajor, 1, 0, 0, 1, 0, 1, o.thumbnailWidth, 0});

    std::vector<std::uint8_t> dqt = {static_cast<std::uint8_t>(o.quantPrecision << 4)};
    for (std::size_t i = 0; i < 64; ++i) {
        if (o.quantPrecision != 0) dqt.push_back(0);
        dqt.push_back(static_cast<std::uint8_t>(quant[kZigZag[i]]));
    }
    PutSegment(out, 0xDB, dqt);

    std::vector<std::uint8_t> sof = {o.precision,
                                     static_cast<std::uint8_t>(h >> 8),
                                     static_cast<std::uint8_t>(h),
                                     static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(w),
                                     o.componentCount};
    for (std::uint8_t c = 0; c < o.componentCount; ++c) {
        sof.push_back(static_cast<std::uint8_t>(o.firstComponentId + c));
        sof.push_back(c == 0 ? static_cast<std::uint8_t>(o.lumaH << 4 | o.lumaV) : o.chromaFactors);
        sof.push_back(0);
    }
    PutSegment(out, o.frameMarker, sof);

    const HuffmanCodes dc = DcTable(o.longCodes);
    const HuffmanCodes ac = AcTable(o.longCodes);
    std::vector<std::uint8_t> dht;
    PutHuffman(dht, 0x00, dc);
    PutHuffman(dht, 0x10, ac);
    PutSegment(out, 0xC4, dht);
    if (o.writeRestartSegment)
        PutSegment(out, 0xDD,
                   {static_cast<std::uint8_t>(o.restartInterval >> 8),
                    static_cast<std::uint8_t>(o.restartInterval)});
    if (!o.writeScan) {
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }
    std::vector<std::uint8_t> sos = {o.scanComponentCount};
    for (std::uint8_t c = 0; c < o.scanComponentCount; ++c) {
        sos.push_back(static_cast<std::uint8_t>(o.firstComponentId + c));
        sos.push_back(0x00);
    }
    sos.insert(sos.end(), {0, 63, 0});
    PutSegment(out, 0xDA, sos);

    // Planes of Y, Cb and Cr over the padded size, edges repeated.
    const std::uint32_t mcuW = 8U * o.lumaH;
    const std::uint32_t mcuH = 8U * o.lumaV;
    const std::uint32_t pw = (w + mcuW - 1) / mcuW * mcuW;
    const std::uint32_t ph = (h + mcuH - 1) / mcuH * mcuH;
    std::array<std::vector<float>, 3> planes;
    for (auto& p : planes) p.resize(static_cast<std::size_t>(pw) * ph);
    for (std::uint32_t y = 0; y < ph; ++y) {
        for (std::uint32_t x = 0; x < pw; ++x) {
            const std::uint32_t px =
                pixels[static_cast<std::size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)];
            const double r = (px >> 16) & 255;
            const double g = (px >> 8) & 255;
            const double b = px & 255;
            const std::size_t i = static_cast<std::size_t>(y) * pw + x;
            planes[0][i] = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
            planes[1][i] = static_cast<float>(-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
            planes[2][i] = static_cast<float>(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
        }
    }

    BitWriter bits(out);
    std::array<int, 3> predictor{};
    std::uint32_t mcus = 0;
    std::uint8_t restartNumber = 0;
    auto encodeBlock = [&](const std::array<float, 64>& samples, int component) {
        const std::array<int, 64> coef = ForwardDct(samples, quant);
        const int diff = coef[0] - predictor[static_cast<std::size_t>(component)];
        predictor[static_cast<std::size_t>(component)] = coef[0];
        const int category = Category(diff);
        PutSymbol(bits, dc, static_cast<std::uint8_t>(category));
        PutValue(bits, diff, category);
        int run = 0;
        for (std::size_t k = 1; k < 64; ++k) {
            const int value = coef[kZigZag[k]];
            if (value == 0) {
                ++run;
                continue;
            }
            while (run > 15) {
                PutSymbol(bits, ac, 0xF0);
                run -= 16;
            }
            const int size = Category(value);
            PutSymbol(bits, ac, static_cast<std::uint8_t>(run << 4 | size));
            PutValue(bits, value, size);
            run = 0;
        }
        if (run > 0) PutSymbol(bits, ac, 0x00);
    };
    for (std::uint32_t my = 0; my < ph / mcuH; ++my) {
        for (std::uint32_t mx = 0; mx < pw / mcuW; ++mx) {
            if (o.restartInterval != 0 && mcus != 0 && mcus % o.restartInterval == 0) {
                bits.Align();
                out.push_back(0xFF);
                out.push_back(static_cast<std::uint8_t>(0xD0 + restartNumber));
                restartNumber = static_cast<std::uint8_t>((restartNumber + 1) & 7);
                predictor = {};
            }
            ++mcus;
            std::array<float, 64> block{};
            for (std::uint32_t by = 0; by < o.lumaV; ++by) {
                for (std::uint32_t bx = 0; bx < o.lumaH; ++bx) {
                    for (std::uint32_t y = 0; y < 8; ++y)
                        for (std::uint32_t x = 0; x < 8; ++x)
                            block[y * 8 + x] =
                                planes[0][static_cast<std::size_t>(my * mcuH + by * 8 + y) * pw + mx * mcuW +
                                          bx * 8 + x];
                    encodeBlock(block, 0);
                }
            }
            for (int c = 1; c <= 2; ++c) {
                for (std::uint32_t y = 0; y < 8; ++y) {
                    for (std::uint32_t x = 0; x < 8; ++x) {
                        float sum = 0;
                        for (std::uint32_t sy = 0; sy < o.lumaV; ++sy)
                            for (std::uint32_t sx = 0; sx < o.lumaH; ++sx)
                                sum += planes[static_cast<std::size_t>(c)]
                                             [static_cast<std::size_t>(my * mcuH + y * o.lumaV + sy) * pw +
                                              mx * mcuW + x * o.lumaH + sx];
                        block[y * 8 + x] = sum / static_cast<float>(o.lumaH * o.lumaV);
                    }
                }
                encodeBlock(block, c);
            }
        }
    }
    bits.Align();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace ringwell::test
