#include "codecs/voice/bit_field.h"

#include <gtest/gtest.h>

#include <array>

namespace ringwell {
namespace {

TEST(BitField, G729FrameRoundTrip) {
    constexpr std::array<unsigned, 11> kWidths = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
    constexpr std::array<std::uint16_t, 11> kValues = {0xA5, 0x2F3, 0x81,   1,   0x1ABC, 0x9,
                                                       0x55, 0x13,  0x0F0F, 0x6, 0x7F};
    std::array<std::uint8_t, 12> bytes{};
    BitFieldWriter writer;
    std::ptrdiff_t position = 0;
    for (std::size_t i = 0; i < kWidths.size(); ++i) {
        position = WriteBitField(bytes, position, kValues[i], writer, kWidths[i]);
    }
    EXPECT_EQ(position, 10);
    EXPECT_EQ(writer.count, 0);
    EXPECT_EQ(bytes[0], 0xA5);  // the first field's most significant bit leads
    EXPECT_EQ(bytes[10], 0);

    BitFieldReader reader;
    const std::span<const std::uint8_t> frame(bytes.data(), 10);
    position = 9;
    for (std::size_t i = kWidths.size(); i-- > 0;) {
        std::uint16_t field = 0xFFFF;
        position = ReadBitFieldBackward(frame, position, field, reader, kWidths[i]);
        EXPECT_EQ(field, kValues[i]) << "field " << i;
    }
    EXPECT_EQ(position, -1);  // all ten bytes fetched, the 1-bit field from the leftover
    EXPECT_EQ(reader.count, 0);
}

TEST(BitField, SingleSteps) {
    std::array<std::uint8_t, 2> bytes{};
    BitFieldWriter writer;
    EXPECT_EQ(WriteBitField(bytes, 0, 0xC3, writer, 8), 1);
    EXPECT_EQ(bytes[0], 0xC3);
    EXPECT_EQ(writer.count, 0);

    writer = {0x5, 3};
    EXPECT_EQ(WriteBitField(bytes, 1, 1, writer, 1), 1);
    EXPECT_EQ(writer.count, 4);
    EXPECT_EQ(writer.pending, 0xB);

    const std::array<std::uint8_t, 1> in = {0xFF};
    BitFieldReader reader{0x12, 8};
    std::uint16_t field = 0;
    EXPECT_EQ(ReadBitFieldBackward(in, 0, field, reader, 13), -1);
    EXPECT_EQ(field, (0xFF << 8 | 0x12) & 0x1FFF);
    EXPECT_EQ(reader.count, 3);
}

TEST(BitField, PositionsOutsideTheBufferAreNotTouched) {
    std::array<std::uint8_t, 1> bytes{};
    BitFieldWriter writer;
    EXPECT_EQ(WriteBitField(bytes, 1, 0xFF, writer, 8), 2);
    EXPECT_EQ(bytes[0], 0);
    BitFieldReader reader;
    std::uint16_t field = 1;
    EXPECT_EQ(ReadBitFieldBackward(bytes, -1, field, reader, 8), -2);
    EXPECT_EQ(field, 0);
}

}  // namespace
}  // namespace ringwell
