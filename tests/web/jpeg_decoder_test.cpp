#include "web/jpeg_decoder.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "web/jpeg_test_writer.h"

extern char** environ;

namespace ringwell {
namespace {

using test::JpegWriterOptions;
using test::MakeTestPattern;
using test::WriteTestJpeg;

struct Difference {
    int max = 0;
    double mean = 0;
};

// How far our picture lies from the one Qt's own loader makes of the same bytes, over every channel.
Difference CompareWithQt(const std::vector<std::uint8_t>& bytes, const Picture& ours) {
    QImage reference;
    EXPECT_TRUE(reference.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG"));
    reference = reference.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(static_cast<std::uint32_t>(reference.width()), ours.width);
    EXPECT_EQ(static_cast<std::uint32_t>(reference.height()), ours.height);
    Difference d;
    if (static_cast<std::uint32_t>(reference.width()) != ours.width ||
        static_cast<std::uint32_t>(reference.height()) != ours.height)
        return {255, 255};
    long total = 0;
    for (std::uint32_t y = 0; y < ours.height; ++y) {
        for (std::uint32_t x = 0; x < ours.width; ++x) {
            const QRgb theirs = reference.pixel(static_cast<int>(x), static_cast<int>(y));
            const std::uint32_t mine = ours.pixels[static_cast<std::size_t>(y) * ours.width + x];
            EXPECT_EQ(mine >> 24, 0xFFU);
            for (int shift : {16, 8, 0}) {
                const int diff = std::abs(static_cast<int>((mine >> shift) & 255U) -
                                          static_cast<int>((theirs >> shift) & 255U));
                d.max = std::max(d.max, diff);
                total += diff;
            }
        }
    }
    d.mean = static_cast<double>(total) / (3.0 * ours.width * ours.height);
    return d;
}

Picture DecodeOrFail(const std::vector<std::uint8_t>& bytes) {
    JpegDecoder decoder(bytes);
    EXPECT_EQ(decoder.GetMessage(), "");
    auto picture = decoder.TakePicture();
    EXPECT_TRUE(picture.has_value());
    EXPECT_FALSE(decoder.TakePicture().has_value()) << "the picture is handed over once";
    return picture.value_or(Picture{});
}

struct DecodeCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t lumaH;
    std::uint8_t lumaV;
    std::uint16_t restartInterval;
    bool longCodes;
    // Our chroma is repeated over the luma samples, Qt's is interpolated: subsampled pictures differ more.
    int maxDifference;
};

class JpegMatchesQt : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JpegMatchesQt, WithinTolerance) {
    const DecodeCase& c = GetParam();
    JpegWriterOptions options;
    options.width = c.width;
    options.height = c.height;
    options.lumaH = c.lumaH;
    options.lumaV = c.lumaV;
    options.restartInterval = c.restartInterval;
    options.writeRestartSegment = c.restartInterval != 0;
    options.longCodes = c.longCodes;
    const auto bytes = WriteTestJpeg(MakeTestPattern(c.width, c.height), options);
    const Picture picture = DecodeOrFail(bytes);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(c.width) * c.height);
    const Difference d = CompareWithQt(bytes, picture);
    EXPECT_LE(d.max, c.maxDifference);
    EXPECT_LT(d.mean, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegMatchesQt,
    ::testing::Values(DecodeCase{"full_33x17", 33, 17, 1, 1, 0, false, 4},
                      DecodeCase{"wide_33x17", 33, 17, 2, 1, 0, false, 8},
                      DecodeCase{"quarter_33x17", 33, 17, 2, 2, 0, false, 8},
                      DecodeCase{"tall_33x17", 33, 17, 1, 2, 0, false, 8},
                      DecodeCase{"quarter_smaller_than_a_block", 5, 3, 2, 2, 0, false, 8},
                      DecodeCase{"full_long_codes", 41, 23, 1, 1, 0, true, 4},
                      DecodeCase{"quarter_restart_every_mcu", 37, 29, 2, 2, 1, false, 8},
                      DecodeCase{"full_restart_every_third_long_codes", 43, 19, 1, 1, 3, true, 4}),
    [](const ::testing::TestParamInfo<DecodeCase>& each) { return std::string(each.param.name); });

// Runs a program with an argument vector and waits for it; true when it exited with 0.
bool RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A picture made by an encoder that is not ours, at an odd size and with the sampling it was asked for.
enum class Encoder { Ffmpeg, ImageMagick, Qt };

struct OutsideCase {
    const char* name;
    Encoder encoder;
    // ffmpeg's pixel format or ImageMagick's sampling factor; Qt's writer always halves the chroma both ways.
    const char* sampling;
    std::uint32_t width;
    std::uint32_t height;
    // Outside decoders interpolate chroma where ours repeats it, and their chroma may sit between the luma
    // samples: the odd pixel at a sharp colour edge moves further.
    int maxDifference;
};

class JpegFromOutsideEncoder : public ::testing::TestWithParam<OutsideCase> {};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(JpegFromOutsideEncoder, MatchesQtsLoader) {
    const OutsideCase& c = GetParam();
    const auto pattern = MakeTestPattern(c.width, c.height);
    const auto folder =
        std::filesystem::temp_directory_path() / ("jpeg_test_" + std::to_string(getpid()) + "_" + c.name);
    std::filesystem::create_directories(folder);
    const auto raw = folder / "in.rgb";
    const auto out = folder / "out.jpg";
    {
        std::ofstream file(raw, std::ios::binary);
        for (const std::uint32_t p : pattern)
            for (int shift : {16, 8, 0}) file.put(static_cast<char>((p >> shift) & 255U));
    }
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    switch (c.encoder) {
        case Encoder::Ffmpeg:
            // Only with a pixel aspect does it write the JFIF header.
            ASSERT_TRUE(RunProgram({"ffmpeg",    "-v",    "error",     "-y",       "-f",       "rawvideo",
                                    "-pix_fmt",  "rgb24", "-s",        size,       "-i",       raw.string(),
                                    "-frames:v", "1",     "-vf",       "setsar=1", "-pix_fmt", c.sampling,
                                    "-q:v",      "2",     out.string()}))
                << "ffmpeg must be installed";
            break;
        case Encoder::ImageMagick:
            ASSERT_TRUE(RunProgram({"convert", "-size", size, "-depth", "8", "rgb:" + raw.string(), "-strip",
                                    "-sampling-factor", c.sampling, "-quality", "92", out.string()}))
                << "ImageMagick must be installed";
            break;
        case Encoder::Qt: {
            QImage image(static_cast<int>(c.width), static_cast<int>(c.height), QImage::Format_RGB32);
            for (std::uint32_t y = 0; y < c.height; ++y)
                for (std::uint32_t x = 0; x < c.width; ++x)
                    image.setPixel(static_cast<int>(x), static_cast<int>(y), pattern[y * c.width + x]);
            ASSERT_TRUE(image.save(QString::fromStdString(out.string()), "JPG", 90));
            break;
        }
    }
    const auto bytes = ReadBytes(out);
    std::filesystem::remove_all(folder);

    const Picture picture = DecodeOrFail(bytes);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    const Difference d = CompareWithQt(bytes, picture);
    EXPECT_LE(d.max, c.maxDifference);
    EXPECT_LT(d.mean, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegFromOutsideEncoder,
    ::testing::Values(OutsideCase{"ffmpeg_quarter_45x27", Encoder::Ffmpeg, "yuvj420p", 45, 27, 16},
                      OutsideCase{"imagemagick_full_37x21", Encoder::ImageMagick, "1x1", 37, 21, 4},
                      OutsideCase{"imagemagick_wide_29x35", Encoder::ImageMagick, "2x1", 29, 35, 16},
                      OutsideCase{"imagemagick_tall_51x13", Encoder::ImageMagick, "1x2", 51, 13, 16},
                      OutsideCase{"imagemagick_quarter_45x27", Encoder::ImageMagick, "2x2", 45, 27, 16},
                      // The pattern's sharp colour edge falls between two chroma samples here: Qt's
                      // loader blends across it, ours keeps it, as in the source.
                      OutsideCase{"qt_quarter_123x45", Encoder::Qt, "", 123, 45, 40}),
    [](const ::testing::TestParamInfo<OutsideCase>& each) { return std::string(each.param.name); });

// The frame header's height and width, written over a finished file.
void SetFrameSize(std::vector<std::uint8_t>& bytes, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            return;
        }
    }
    ADD_FAILURE() << "no frame header";
}

struct RefusalCase {
    const char* name;
    void (*bend)(JpegWriterOptions&, std::vector<std::uint8_t>&);
    const char* message;
};

class JpegRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(JpegRefusal, SaysWhy) {
    JpegWriterOptions options;
    std::vector<std::uint8_t> bytes;
    GetParam().bend(options, bytes);
    if (bytes.empty() && std::string_view(GetParam().name) != "empty")
        bytes = WriteTestJpeg(MakeTestPattern(options.width, options.height), options);
    JpegDecoder decoder(bytes);
    EXPECT_EQ(decoder.GetMessage(), GetParam().message);
    EXPECT_FALSE(decoder.TakePicture().has_value());
}

using O = JpegWriterOptions;
using B = std::vector<std::uint8_t>;

INSTANTIATE_TEST_SUITE_P(
    Files, JpegRefusal,
    ::testing::Values(
        RefusalCase{"empty", [](O&, B&) {}, "No JPG image was specified."},
        RefusalCase{"not_jpeg", [](O&, B& b) { b = {'G', 'I', 'F', '8', '9', 'a'}; }, "Not a JPG file ?"},
        RefusalCase{"exif_first", [](O& o, B&) { o.exifFirst = true; }, "Invalid JPG file."},
        RefusalCase{"cut_in_jfif_header",
                    [](O&, B& b) { b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1}; },
                    "Invalid JPG file."},
        RefusalCase{"jfif_version_2", [](O& o, B&) { o.jfifMajor = 2; }, "JFIF version not supported"},
        RefusalCase{"thumbnail", [](O& o, B&) { o.thumbnailWidth = 4; },
                    " Cannot process JFIF thumbnailed files"},
        RefusalCase{"quant_16_bit", [](O& o, B&) { o.quantPrecision = 1; },
                    "16 bit quantization table not supported"},
        RefusalCase{"precision_12", [](O& o, B&) { o.precision = 12; }, "Only 8 bit precision supported"},
        RefusalCase{"greyscale",
                    [](O& o, B&) {
                        o.componentCount = 1;
                        o.scanComponentCount = 1;
                    },
                    "Only truecolor JPGS supported"},
        RefusalCase{"component_ids_from_0", [](O& o, B&) { o.firstComponentId = 0; },
                    "Only YCbCr format supported"},
        RefusalCase{"scan_of_two", [](O& o, B&) { o.scanComponentCount = 2; }, "Invalid SOS marker"},
        RefusalCase{"no_scan", [](O& o, B&) { o.writeScan = false; },
                    "Invalid JPG file. No SOS marker found."},
        RefusalCase{"progressive", [](O& o, B&) { o.frameMarker = 0xC2; }, "Progressive JPEGs not supported"},
        RefusalCase{"extended", [](O& o, B&) { o.frameMarker = 0xC1; }, "Progressive JPEGs not supported"},
        RefusalCase{"cb_wide",
                    [](O& o, B&) {
                        o.lumaH = 2;
                        o.chromaFactors = 0x21;
                    },
                    "Cb sampling factors should be = 1"},
        RefusalCase{"chroma_wider_than_luma", [](O& o, B&) { o.chromaFactors = 0x21; },
                    "Horizontal sampling factor for Y should be >= sampling factor for Cb,Cr"},
        RefusalCase{"chroma_taller_than_luma", [](O& o, B&) { o.chromaFactors = 0x12; },
                    "Vertical sampling factor for Y should be >= sampling factor for Cb,Cr"},
        RefusalCase{"luma_three_wide", [](O& o, B&) { o.lumaH = 3; }, "Invalid JPG file."},
        RefusalCase{"claims_65535_square",
                    [](O& o, B& b) {
                        b = WriteTestJpeg(MakeTestPattern(o.width, o.height), o);
                        SetFrameSize(b, 65535, 65535);
                    },
                    "Not enough memory for storing the JPEG image"},
        RefusalCase{"zero_height",
                    [](O& o, B& b) {
                        b = WriteTestJpeg(MakeTestPattern(o.width, o.height), o);
                        SetFrameSize(b, 16, 0);
                    },
                    "Invalid JPG file."},
        RefusalCase{"huffman_codes_overflow",
                    [](O& o, B& b) {
                        b = WriteTestJpeg(MakeTestPattern(o.width, o.height), o);
                        for (std::size_t i = 0; i + 5 < b.size(); ++i)
                            if (b[i] == 0xFF && b[i + 1] == 0xC4) {
                                b[i + 5] = 3;
                                break;
                            }  // three 1-bit codes
                    },
                    "Invalid JPG file."}),
    [](const ::testing::TestParamInfo<RefusalCase>& each) { return std::string(each.param.name); });

TEST(JpegDecoder, RestartIntervalOfZeroSwitchesRestartsOff) {
    JpegWriterOptions plain;
    plain.width = 24;
    plain.height = 16;
    JpegWriterOptions withZero = plain;
    withZero.writeRestartSegment = true;
    const auto pattern = MakeTestPattern(plain.width, plain.height);
    EXPECT_EQ(DecodeOrFail(WriteTestJpeg(pattern, plain)).pixels,
              DecodeOrFail(WriteTestJpeg(pattern, withZero)).pixels);
}

// Every prefix of a good file, and the file with bytes overwritten, decode within their bounds: either a
// refusal or a picture of the stated size. The address-sanitizer build checks every read.
TEST(JpegDecoder, DamagedFilesStayInBounds) {
    JpegWriterOptions options;
    options.width = 19;
    options.height = 11;
    options.lumaH = 2;
    options.lumaV = 2;
    options.restartInterval = 1;
    options.writeRestartSegment = true;
    const auto good = WriteTestJpeg(MakeTestPattern(options.width, options.height), options);
    auto check = [](const std::vector<std::uint8_t>& bytes) {
        JpegDecoder decoder(bytes);
        const auto picture = decoder.TakePicture();
        EXPECT_EQ(picture.has_value(), decoder.GetMessage().empty());
        if (picture) {
            EXPECT_EQ(picture->pixels.size(), std::size_t{picture->width} * picture->height);
        }
    };
    for (std::size_t n = 0; n < good.size(); ++n)
        check({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)});
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        auto bad = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245U + 12345U;
            bad[(seed >> 8) % bad.size()] = static_cast<std::uint8_t>(seed >> 24);
        }
        check(bad);
    }
}

}  // namespace
}  // namespace ringwell
