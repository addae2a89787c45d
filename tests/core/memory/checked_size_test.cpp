#include "core/memory/checked_size.h"

#include <gtest/gtest.h>

#include <limits>

namespace ringwell {
namespace {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

TEST(CheckedSize, RefusesSumsAndProductsThatWrap) {
    EXPECT_EQ(CheckedAdd(2, 3), 5U);
    EXPECT_EQ(CheckedAdd(kMax - 4, 4), kMax);
    EXPECT_EQ(CheckedAdd(kMax - 3, 4), std::nullopt);
    EXPECT_EQ(CheckedMultiply(0, kMax), 0U);
    EXPECT_EQ(CheckedMultiply(kMax / 2, 2), kMax - 1);
    EXPECT_EQ(CheckedMultiply(kMax / 2 + 1, 2), std::nullopt);
    EXPECT_EQ(CheckedMultiply(std::size_t{1} << 32, std::size_t{1} << 32), std::nullopt);
}

TEST(CheckedSize, FitsWithinNeverWrapsPastTheEnd) {
    struct Case {
        std::size_t size, offset, length;
        bool fits;
    };
    const Case cases[] = {
        {8, 0, 8, true},  {8, 4, 4, true},     {8, 8, 0, true},     {8, 5, 4, false},
        {8, 9, 0, false}, {8, kMax, 2, false}, {8, 2, kMax, false}, {0, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitsWithin(c.size, c.offset, c.length), c.fits)
            << c.size << " " << c.offset << " " << c.length;
    }
}

}  // namespace
}  // namespace ringwell
