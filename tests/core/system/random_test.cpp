#include "core/system/vs_random.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

namespace ringwell {
namespace {

TEST(Random, RangeTakesTheUpperBoundFirst) {
    struct Case {
        std::uint32_t high, low, min, max;
    };
    for (const Case c : {Case{10, 10, 10, 10}, Case{16, 0, 0, 15}, Case{65536, 1, 1, 65535}, Case{3, 2, 2, 2},
                         Case{0xFFFFFFFF, 0, 0, 0xFFFFFFFE}}) {
        for (int i = 0; i < 200; ++i) {
            const auto r = VsRandomRange(c.high, c.low);
            EXPECT_GE(r, c.min);
            EXPECT_LE(r, c.max);
        }
    }
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(VsRandomRange(16, 0));
    EXPECT_EQ(seen.size(), 16U) << "every value of a small range turns up";
}

TEST(Random, IdentifiersCountAndCarryTheProcess) {
    VsId128 first{}, second{};
    ASSERT_TRUE(VsGenerateId128(first));
    ASSERT_TRUE(VsGenerateId128(second));
    auto word = [](const VsId128& id, std::size_t at) {
        return static_cast<std::uint32_t>(id[at] | (id[at + 1] << 8) | (id[at + 2] << 16)) |
               (static_cast<std::uint32_t>(id[at + 3]) << 24);
    };
    EXPECT_EQ(word(second, 12), word(first, 12) + 1);
    EXPECT_EQ(word(first, 8), static_cast<std::uint32_t>(::getpid()) ^ 0xFB4E37EAU);
    EXPECT_EQ(word(first, 8), word(second, 8));
    EXPECT_NE(std::vector(first.begin(), first.begin() + 8), std::vector(second.begin(), second.begin() + 8));
}

TEST(Random, GenRandomFillsAndLeavesAnEmptySpanAlone) {
    std::vector<std::uint8_t> bytes(256, 0);
    ASSERT_TRUE(VsGenRandom(bytes));
    EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), 256);
    EXPECT_TRUE(VsGenRandom(std::span<std::uint8_t>{}));
}

}  // namespace
}  // namespace ringwell
