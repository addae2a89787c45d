#include "core/memory/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace ringwell {
namespace {

template <typename... T>
constexpr std::array<std::byte, sizeof...(T)> Bytes(T... values) {
    return {static_cast<std::byte>(values)...};
}

TEST(ByteOrder, LoadsFieldsMostSignificantByteFirst) {
    const auto packet = Bytes(0x80, 0x00, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x01);
    EXPECT_EQ(LoadBe16(packet, 2), 0x1234U);
    EXPECT_EQ(LoadBe32(packet, 4), 0xDEADBEEFU);
    EXPECT_EQ(LoadBe32(packet), 0x80001234U);
    EXPECT_EQ(LoadBe64(packet, 1), 0x001234DEADBEEF01ULL);
    EXPECT_EQ(LoadBigEndian<std::uint8_t>(packet, 8), 0x01U);
}

TEST(ByteOrder, RefusesFieldsThatRunPastTheSpan) {
    const auto packet = Bytes(0x01, 0x02, 0x03);
    EXPECT_EQ(LoadBe16(packet, 2), std::nullopt);
    EXPECT_EQ(LoadBe32(packet), std::nullopt);
    EXPECT_EQ(LoadBe16(packet, std::numeric_limits<std::size_t>::max()), std::nullopt);
    EXPECT_EQ(LoadBe16(std::span<const std::byte>{}), std::nullopt);

    auto out = Bytes(0xAA, 0xAA, 0xAA);
    EXPECT_FALSE(StoreBe32(out, 0, 0x01020304U));
    EXPECT_FALSE(StoreBe16(out, 2, 0x0102U));
    EXPECT_FALSE(StoreBe16(out, std::numeric_limits<std::size_t>::max() - 1, 0x0102U));
    EXPECT_EQ(out, Bytes(0xAA, 0xAA, 0xAA)) << "a refused store writes nothing";
}

TEST(ByteOrder, StoresRoundTripThroughLoads) {
    std::array<std::byte, 14> out{};
    ASSERT_TRUE(StoreBe16(out, 0, 0xBEEF));
    ASSERT_TRUE(StoreBe32(out, 2, 0x01020304U));
    ASSERT_TRUE(StoreBe64(out, 6, 0x1122334455667788ULL));
    EXPECT_EQ(out[0], std::byte{0xBE});
    EXPECT_EQ(out[2], std::byte{0x01});
    EXPECT_EQ(out[5], std::byte{0x04});
    EXPECT_EQ(LoadBe16(out), 0xBEEFU);
    EXPECT_EQ(LoadBe32(out, 2), 0x01020304U);
    EXPECT_EQ(LoadBe64(out, 6), 0x1122334455667788ULL);
}

TEST(ByteOrder, ReverseBytesKeepsWidthAndSign) {
    static_assert(ReverseBytes<std::uint16_t>(0x1234) == 0x3412);
    static_assert(ReverseBytes<std::uint32_t>(0x01020304U) == 0x04030201U);
    static_assert(ReverseBytes<std::uint64_t>(0x0102030405060708ULL) == 0x0807060504030201ULL);
    static_assert(ReverseBytes<std::uint8_t>(0xAB) == 0xAB);
    // 0x0080 reversed is 0x8000: negative as a 16-bit value, and it widens with its sign.
    EXPECT_EQ(static_cast<std::int32_t>(ReverseBytes<std::int16_t>(0x0080)), -32768);
    EXPECT_EQ(ReverseBytes<std::int16_t>(-2), static_cast<std::int16_t>(0xFEFF));
}

TEST(ByteOrder, CopyReversedTurnsFieldsAround) {
    const auto source = Bytes(0x01, 0x02, 0x03, 0x04);
    auto out = Bytes(0, 0, 0, 0, 0xEE);
    ASSERT_TRUE(CopyReversed(out, source));
    EXPECT_EQ(out, Bytes(0x04, 0x03, 0x02, 0x01, 0xEE)) << "bytes past the field stay as they were";

    auto untouched = Bytes(0x55, 0x66);
    EXPECT_TRUE(CopyReversed(untouched, std::span<const std::byte>{}));
    EXPECT_EQ(untouched, Bytes(0x55, 0x66));

    auto tooShort = Bytes(0x55, 0x66, 0x77);
    EXPECT_FALSE(CopyReversed(tooShort, source));
    EXPECT_EQ(tooShort, Bytes(0x55, 0x66, 0x77));
}

TEST(ByteOrder, CopyReversedHandlesOverlappingBytes) {
    auto inPlace = Bytes(0x01, 0x02, 0x03, 0x04);
    ASSERT_TRUE(CopyReversed(inPlace, inPlace));
    EXPECT_EQ(inPlace, Bytes(0x04, 0x03, 0x02, 0x01));

    auto shifted = Bytes(0x01, 0x02, 0x03, 0x04, 0x00);
    ASSERT_TRUE(CopyReversed(std::span(shifted).subspan(1), std::span(shifted).first(4)));
    EXPECT_EQ(shifted, Bytes(0x01, 0x04, 0x03, 0x02, 0x01));
}

}  // namespace
}  // namespace ringwell
