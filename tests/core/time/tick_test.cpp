#include "core/time/tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ringwell {
namespace {

struct ReadingCase {
    const char* what;
    std::vector<std::uint32_t> readings;
    std::vector<std::uint64_t> expected;
};

class TickExtenderTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(TickExtenderTest, CountsWrapsOnlyForLargeBackwardSteps) {
    TickExtender extender;
    const auto& c = GetParam();
    for (std::size_t i = 0; i < c.readings.size(); ++i)
        EXPECT_EQ(extender.Extend(c.readings[i]), c.expected[i]) << c.what << ", reading " << i;
}

constexpr std::uint64_t k2p28 = 1ULL << 28;
constexpr std::uint64_t k2p32 = 1ULL << 32;

INSTANTIATE_TEST_SUITE_P(
    Readings, TickExtenderTest,
    ::testing::Values(
        ReadingCase{"wrap of the 32-bit counter", {0xFFFFFF00u, 256u}, {0xFFFFFF00u, k2p32 + 256}},
        ReadingCase{"a step back just short of the threshold is no wrap",
                    {5 * k2p28, 4 * k2p28 + 1, 5 * k2p28},
                    {5 * k2p28, 4 * k2p28 + 1, 5 * k2p28}},
        ReadingCase{
            "a step back of exactly 2^28 is a wrap", {5 * k2p28, 4 * k2p28}, {5 * k2p28, k2p32 + 4 * k2p28}},
        ReadingCase{"two wraps",
                    {0xFFFFFFF0u, 16u, 0xFFFFFFF0u, 1u},
                    {0xFFFFFFF0u, k2p32 + 16, k2p32 + 0xFFFFFFF0u, 2 * k2p32 + 1}}));

TEST(TickTest, SystemTickIsNeverZeroAndNeverGoesBack) {
    std::uint64_t last = VsGetTickCount64();
    EXPECT_NE(last, 0u);
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = SystemTickClock().Now();
        EXPECT_GE(now, last);
        last = now;
    }
}

TEST(TickTest, ManualClockMovesOnlyWhenTold) {
    ManualTickClock clock(100);
    EXPECT_EQ(clock.Now(), 100u);
    clock.Advance(250);
    EXPECT_EQ(clock.Now(), 350u);
    clock.Set(7);
    EXPECT_EQ(clock.Now(), 7u);
}

}  // namespace
}  // namespace ringwell
