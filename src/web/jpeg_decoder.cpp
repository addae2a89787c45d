#include "web/jpeg_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "core/memory/byte_reader.h"
#include "web/jpeg_bit_reader.h"
#include "web/jpeg_huffman.h"
#include "web/jpeg_idct.h"

namespace ringwell {
namespace {

constexpr std::string_view kNoImage = "No JPG image was specified.";
constexpr std::string_view kNotJpeg = "Not a JPG file ?";
constexpr std::string_view kInvalid = "Invalid JPG file.";
constexpr std::string_view kJfifVersion = "JFIF version not supported";
constexpr std::string_view kThumbnail = " Cannot process JFIF thumbnailed files";
constexpr std::string_view kQuant16 = "16 bit quantization table not supported";
constexpr std::string_view kPrecision = "Only 8 bit precision supported";
constexpr std::string_view kTruecolor = "Only truecolor JPGS supported";
constexpr std::string_view kYCbCr = "Only YCbCr format supported";
constexpr std::string_view kBadSos = "Invalid SOS marker";
constexpr std::string_view kNoSos = "Invalid JPG file. No SOS marker found.";
constexpr std::string_view kProgressive = "Progressive JPEGs not supported";
constexpr std::string_view kHorizontal =
    "Horizontal sampling factor for Y should be >= sampling factor for Cb,Cr";
constexpr std::string_view kVertical =
    "Vertical sampling factor for Y should be >= sampling factor for Cb,Cr";
constexpr std::string_view kCbFactors = "Cb sampling factors should be = 1";
constexpr std::string_view kCrFactors = "Cr sampling factors should be = 1";
constexpr std::string_view kNoMemory = "Not enough memory for storing the JPEG image";

constexpr std::uint8_t kMarkerSof0 = 0xC0;
constexpr std::uint8_t kMarkerDht = 0xC4;
constexpr std::uint8_t kMarkerSos = 0xDA;
constexpr std::uint8_t kMarkerDqt = 0xDB;
constexpr std::uint8_t kMarkerDri = 0xDD;
constexpr std::size_t kJfifHeaderEnd = 20;
constexpr std::size_t kTables = 4;
constexpr std::size_t kComponents = 3;

struct Component {
    std::uint32_t h = 0;
    std::uint32_t v = 0;
    std::uint32_t quant = 0;
    std::uint32_t dc = 0;
    std::uint32_t ac = 0;
    std::int32_t predictor = 0;
};

// The colour conversion's offsets, computed once: each product truncated toward zero.
struct ColourTables {
    std::array<std::int16_t, 256> red{};
    std::array<std::int16_t, 256> blue{};
    std::vector<std::int16_t> green = std::vector<std::int16_t>(256 * 256);

    ColourTables() {
        for (int i = 0; i < 256; ++i) {
            red[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i - 128) * 1.402);
            blue[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i - 128) * 1.772);
        }
        for (int cr = 0; cr < 256; ++cr)
            for (int cb = 0; cb < 256; ++cb)
                green[static_cast<std::size_t>(cr * 256 + cb)] =
                    static_cast<std::int16_t>((cb - 128) * -0.34414 - (cr - 128) * 0.71414);
    }
};

const ColourTables& Colours() {
    static const ColourTables tables;
    return tables;
}

class Decode {
  public:
    explicit Decode(std::span<const std::uint8_t> in) : in_(in) {}

    // The refusal, or nothing with the picture made.
    std::optional<std::string_view> Run(std::optional<Picture>& picture);

  private:
    std::optional<std::string_view> ReadHeader();
    std::optional<std::string_view> ReadQuantTables(ByteReader segment);
    std::optional<std::string_view> ReadFrame(ByteReader segment);
    std::optional<std::string_view> ReadHuffmanTables(ByteReader segment);
    std::optional<std::string_view> ReadScan(ByteReader segment);
    std::optional<std::string_view> CheckSampling() const;
    void DecodeBlock(JpegBitReader& bits, Component& c, std::uint8_t* out, std::size_t stride);
    void DecodeScan(std::vector<std::uint32_t>& pixels);

    std::span<const std::uint8_t> in_;
    std::array<std::array<float, 64>, kTables> quant_{};
    std::array<JpegHuffmanTable, kTables> dcTables_;
    std::array<JpegHuffmanTable, kTables> acTables_;
    std::array<Component, kComponents> components_{};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t restartInterval_ = 0;
    std::size_t scanStart_ = 0;
    bool haveFrame_ = false;
    bool haveScan_ = false;
};

std::optional<std::string_view> Decode::ReadQuantTables(ByteReader segment) {
    while (segment.Remaining() > 0) {
        const auto head = *segment.U8();
        if ((head >> 4) != 0) return kQuant16;
        const auto index = static_cast<std::size_t>(head & 0x0F);
        const auto values = segment.Take(64);
        if (!values || index >= kTables) return kInvalid;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t natural = kZigZagToNatural[i];
            quant_[index][natural] =
                static_cast<float>((*values)[i]) * kIdctScale[natural / 8] * kIdctScale[natural % 8];
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> Decode::ReadFrame(ByteReader segment) {
    const auto precision = segment.U8();
    const auto height = segment.U16();
    const auto width = segment.U16();
    const auto count = segment.U8();
    if (!count) return kInvalid;
    if (*precision != 8) return kPrecision;
    if (*count != kComponents) return kTruecolor;
    std::array<bool, kComponents> seen{};
    for (std::size_t i = 0; i < kComponents; ++i) {
        const auto id = segment.U8();
        const auto factors = segment.U8();
        const auto table = segment.U8();
        if (!table) return kInvalid;
        if (*id < 1 || *id > kComponents || seen[*id - 1U]) return kYCbCr;
        seen[*id - 1U] = true;
        Component& c = components_[*id - 1U];
        c.h = static_cast<std::uint32_t>(*factors >> 4);
        c.v = static_cast<std::uint32_t>(*factors & 0x0F);
        c.quant = *table;
        if (c.quant >= kTables || c.h == 0 || c.v == 0) return kInvalid;
    }
    height_ = *height;
    width_ = *width;
    if (width_ == 0 || height_ == 0) return kInvalid;
    if (width_ > JpegDecoder::kMaxSide || height_ > JpegDecoder::kMaxSide) return kNoMemory;
    haveFrame_ = true;
    return std::nullopt;
}

std::optional<std::string_view> Decode::ReadHuffmanTables(ByteReader segment) {
    while (segment.Remaining() > 0) {
        const auto head = *segment.U8();
        const auto counts = segment.Take(16);
        if (!counts) return kInvalid;
        std::size_t total = 0;
        for (const std::uint8_t n : *counts) total += n;
        const auto symbols = segment.Take(total);
        const auto index = static_cast<std::size_t>(head & 0x0F);
        if (!symbols || index >= kTables || (head >> 4) > 1) return kInvalid;
        auto table = JpegHuffmanTable::Build(counts->first<16>(), *symbols);
        if (!table) return kInvalid;
        ((head & 0x10) != 0 ? acTables_ : dcTables_)[index] = std::move(*table);
    }
    return std::nullopt;
}

std::optional<std::string_view> Decode::ReadScan(ByteReader segment) {
    const auto count = segment.U8();
    if (!count) return kInvalid;
    if (*count != kComponents) return kBadSos;
    std::array<bool, kComponents> seen{};
    for (std::size_t i = 0; i < kComponents; ++i) {
        const auto id = segment.U8();
        const auto tables = segment.U8();
        if (!tables) return kInvalid;
        if (*id < 1 || *id > kComponents || seen[*id - 1U]) return kYCbCr;
        seen[*id - 1U] = true;
        Component& c = components_[*id - 1U];
        c.dc = static_cast<std::uint32_t>(*tables >> 4);
        c.ac = static_cast<std::uint32_t>(*tables & 0x0F);
        if (c.dc >= kTables || c.ac >= kTables) return kInvalid;
    }
    if (!segment.Take(3)) return kInvalid;  // spectral selection and approximation: fixed in baseline
    haveScan_ = true;
    return std::nullopt;
}

std::optional<std::string_view> Decode::ReadHeader() {
    if (in_.empty()) return kNoImage;
    if (in_.size() < 2 || in_[0] != 0xFF || in_[1] != 0xD8) return kNotJpeg;
    static constexpr std::array<std::uint8_t, 5> kJfif = {'J', 'F', 'I', 'F', 0};
    if (in_.size() < 11 || in_[2] != 0xFF || in_[3] != 0xE0 ||
        !std::equal(kJfif.begin(), kJfif.end(), in_.begin() + 6))
        return kInvalid;
    if (in_.size() < kJfifHeaderEnd) return kInvalid;
    if (in_[11] != 1) return kJfifVersion;
    if (in_[18] != 0 || in_[19] != 0) return kThumbnail;

    std::size_t at = kJfifHeaderEnd;
    while (at + 1 < in_.size()) {
        if (in_[at] != 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t marker = in_[at + 1];
        at += 2;
        if (marker == 0xFF) {
            --at;  // a fill byte: the next 0xFF may begin the marker
            continue;
        }
        // Markers without a segment: SOI, EOI, RSTn and the stuffed zero.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || marker == 0xD9 ||
            (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > in_.size()) break;
        const std::size_t length = (static_cast<std::size_t>(in_[at]) << 8) | in_[at + 1];
        // A segment that claims more than the file holds ends the header.
        if (length < 2 || at + length > in_.size()) break;
        const ByteReader segment(in_.subspan(at + 2, length - 2));
        std::optional<std::string_view> refusal;
        switch (marker) {
            case kMarkerDqt:
                refusal = ReadQuantTables(segment);
                break;
            case kMarkerSof0:
                refusal = ReadFrame(segment);
                break;
            case kMarkerDht:
                refusal = ReadHuffmanTables(segment);
                break;
            case kMarkerDri: {
                ByteReader dri = segment;
                const auto interval = dri.U16();
                if (!interval) return kInvalid;
                restartInterval_ = *interval;
                break;
            }
            case kMarkerSos:
                // A scan after a frame other than baseline: whatever it holds, the frame is not ours.
                if (!haveFrame_) return kProgressive;
                refusal = ReadScan(segment);
                break;
            default:
                break;
        }
        if (refusal) return refusal;
        at += length;
        if (haveScan_) {
            scanStart_ = at;
            break;
        }
    }
    if (!haveScan_) return kNoSos;
    if (!haveFrame_) return kProgressive;
    return CheckSampling();
}

std::optional<std::string_view> Decode::CheckSampling() const {
    const Component& y = components_[0];
    const Component& cb = components_[1];
    const Component& cr = components_[2];
    if (cb.h > y.h || cr.h > y.h) return kHorizontal;
    if (cb.v > y.v || cr.v > y.v) return kVertical;
    if (cb.h >= 2 || cb.v >= 2) return kCbFactors;
    if (cr.h >= 2 || cr.v >= 2) return kCrFactors;
    // Luma only has layouts for one or two blocks each way.
    if (y.h > 2 || y.v > 2) return kInvalid;
    return std::nullopt;
}

std::int32_t Extend(std::uint32_t bits, int size) {
    const auto value = static_cast<std::int32_t>(bits);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

void Decode::DecodeBlock(JpegBitReader& bits, Component& c, std::uint8_t* out, std::size_t stride) {
    std::array<std::int32_t, 64> zigzag{};
    if (const auto size = dcTables_[c.dc].Decode(bits)) {
        std::int32_t diff = 0;
        // Eight-bit samples give differences of at most 11 bits; larger sizes are corrupt and add nothing.
        if (*size > 0 && *size <= 16) diff = Extend(bits.Take(*size), *size);
        c.predictor = static_cast<std::int16_t>(c.predictor + diff);
        zigzag[0] = c.predictor;
    }
    for (std::size_t k = 1; k < 64;) {
        const auto symbol = acTables_[c.ac].Decode(bits);
        if (!symbol) {
            ++k;
            continue;
        }
        const int run = *symbol >> 4;
        const int size = *symbol & 0x0F;
        if (size == 0) {
            if (run < 15) break;
            k += 16;
            continue;
        }
        k += static_cast<std::size_t>(run);
        const std::int32_t value = Extend(bits.Take(size), size);
        // A run that leaves the block is corrupt data: the block ends there.
        if (k >= 64) break;
        zigzag[k++] = value;
    }
    std::array<std::int32_t, 64> natural{};
    for (std::size_t i = 0; i < 64; ++i) natural[kZigZagToNatural[i]] = zigzag[i];
    JpegInverseDct(natural, quant_[c.quant], out, stride);
}

void Decode::DecodeScan(std::vector<std::uint32_t>& pixels) {
    const Component& y = components_[0];
    const std::size_t mcuWidth = 8 * y.h;
    const std::size_t mcuHeight = 8 * y.v;
    const std::size_t paddedWidth = (width_ + mcuWidth - 1) / mcuWidth * mcuWidth;
    const std::size_t paddedHeight = (height_ + mcuHeight - 1) / mcuHeight * mcuHeight;
    const std::size_t across = paddedWidth / mcuWidth;
    const std::size_t down = paddedHeight / mcuHeight;

    const ColourTables& colours = Colours();
    const std::uint8_t* limit = JpegRangeLimit().data() + kRangeLimitBase;
    JpegBitReader bits(in_, scanStart_);
    std::array<std::uint8_t, 16 * 16> luma{};
    std::array<std::uint8_t, 64> cb{};
    std::array<std::uint8_t, 64> cr{};
    std::uint32_t sinceRestart = 0;
    for (std::size_t my = 0; my < down; ++my) {
        for (std::size_t mx = 0; mx < across; ++mx) {
            if (restartInterval_ != 0 && sinceRestart == restartInterval_) {
                bits.Restart();
                for (Component& c : components_) c.predictor = 0;
                sinceRestart = 0;
            }
            ++sinceRestart;
            for (std::size_t by = 0; by < y.v; ++by)
                for (std::size_t bx = 0; bx < y.h; ++bx)
                    DecodeBlock(bits, components_[0], &luma[by * 8 * mcuWidth + bx * 8], mcuWidth);
            DecodeBlock(bits, components_[1], cb.data(), 8);
            DecodeBlock(bits, components_[2], cr.data(), 8);

            for (std::size_t r = 0; r < mcuHeight; ++r) {
                const std::size_t row = my * mcuHeight + r;
                if (row >= height_) break;
                for (std::size_t c = 0; c < mcuWidth; ++c) {
                    const std::size_t column = mx * mcuWidth + c;
                    if (column >= width_) break;
                    const std::size_t chroma = (r / y.v) * 8 + c / y.h;
                    const int l = luma[r * mcuWidth + c];
                    const std::size_t b = cb[chroma];
                    const std::size_t d = cr[chroma];
                    const std::uint32_t blue = limit[l + colours.blue[b]];
                    const std::uint32_t green = limit[l + colours.green[d * 256 + b]];
                    const std::uint32_t red = limit[l + colours.red[d]];
                    pixels[row * width_ + column] = 0xFF000000U | (red << 16) | (green << 8) | blue;
                }
            }
        }
    }
}

std::optional<std::string_view> Decode::Run(std::optional<Picture>& picture) {
    if (const auto refusal = ReadHeader()) return refusal;
    Picture out;
    out.width = width_;
    out.height = height_;
    out.pixels.resize(static_cast<std::size_t>(width_) * height_);
    DecodeScan(out.pixels);
    picture = std::move(out);
    return std::nullopt;
}

}  // namespace

JpegDecoder::JpegDecoder(std::span<const std::uint8_t> bytes) {
    Decode decode(bytes);
    if (const auto refusal = decode.Run(picture_)) message_ = *refusal;
}

std::optional<Picture> JpegDecoder::TakePicture() { return std::exchange(picture_, std::nullopt); }

}  // namespace ringwell
