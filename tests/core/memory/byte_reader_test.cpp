#include "core/memory/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace ringwell {
namespace {

constexpr std::array<std::uint8_t, 7> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};

TEST(ByteReader, ReadsFieldsInBothOrders) {
    ByteReader big(kBytes);
    EXPECT_EQ(big.U8(), 0x12U);
    EXPECT_EQ(big.U16(), 0x3456U);
    EXPECT_EQ(big.U32(), 0x789ABCDEU);
    EXPECT_TRUE(big.AtEnd());

    ByteReader little(kBytes);
    EXPECT_EQ(little.U16Le(), 0x3412U);
    EXPECT_EQ(little.U32Le(), 0xBC9A7856U);
    EXPECT_EQ(little.Position(), 6U);
}

TEST(ByteReader, AFieldPastTheEndYieldsNothingAndDoesNotMove) {
    ByteReader in(std::span<const std::uint8_t>(kBytes).first(5));
    ASSERT_TRUE(in.Skip(2));
    EXPECT_EQ(in.U32(), std::nullopt);
    EXPECT_EQ(in.U32Le(), std::nullopt);
    EXPECT_EQ(in.Take(4), std::nullopt);
    EXPECT_FALSE(in.Skip(4));
    EXPECT_EQ(in.Take(std::numeric_limits<std::size_t>::max()), std::nullopt);
    EXPECT_EQ(in.Position(), 2U);
    EXPECT_EQ(in.Remaining(), 3U);

    const auto rest = in.Take(3);
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ((*rest)[0], 0x56U);
    EXPECT_EQ(in.U8(), std::nullopt);
}

TEST(ByteReader, SkipUpToStopsAtTheEnd) {
    ByteReader in(kBytes);
    EXPECT_EQ(in.SkipUpTo(3), 3U);
    EXPECT_EQ(in.SkipUpTo(100), 4U);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.SkipUpTo(1), 0U);
}

}  // namespace
}  // namespace ringwell
