#include <gtest/gtest.h>

#include "net/pointer_table.h"

namespace ringwell {
namespace {

TEST(PointerTable, TestAndSetAcrossTheRange) {
    CVsPointerTable seen;
    for (const std::uint32_t v : {0U, 0xFFFFFFFFU, 4095U, 4096U, 0x12345678U}) {
        EXPECT_FALSE(seen.Test(v)) << v;
        EXPECT_FALSE(seen.TestAndSet(v)) << v;
        EXPECT_TRUE(seen.TestAndSet(v)) << v;
    }
    EXPECT_FALSE(seen.Test(1));
    EXPECT_FALSE(seen.Test(4094));
    EXPECT_EQ(seen.LeafCount(), 4U);  // 4095 and 4096 lie in different leaves
    seen.Reset();
    for (const std::uint32_t v : {0U, 0xFFFFFFFFU, 4095U, 4096U}) EXPECT_FALSE(seen.Test(v));
}

TEST(PointerTable, PeerCannotMakeItGrowWithoutBoundAndItFailsClosed) {
    CVsPointerTable seen(3, 2);
    // Each of these needs a leaf of its own; the fourth finds the bound reached.
    EXPECT_FALSE(seen.TestAndSet(0));
    EXPECT_FALSE(seen.TestAndSet(1U << 12));
    EXPECT_FALSE(seen.TestAndSet(2U << 12));
    EXPECT_TRUE(seen.TestAndSet(3U << 12));  // refused as if seen: a replay it cannot detect is not accepted
    EXPECT_FALSE(seen.Test(3U << 12));
    EXPECT_FALSE(seen.TestAndSet(5));  // room in an existing leaf is still used
    EXPECT_TRUE(seen.TestAndSet(5));
    EXPECT_EQ(seen.LeafCount(), 3U);
    // Without a root nothing can be recorded, so nothing is accepted.
    seen.Free();
    EXPECT_FALSE(seen.Test(7));
    EXPECT_TRUE(seen.TestAndSet(7));
    seen.Init();
    EXPECT_FALSE(seen.TestAndSet(7));
}

}  // namespace
}  // namespace ringwell
