#include "core/time/calendar_time.h"

#include <gtest/gtest.h>

#include <array>

namespace ringwell {
namespace {

TEST(CalendarTimeTest, SecondsSince1970) {
    EXPECT_EQ(VsSystemTimeToSeconds({1970, 1, 0, 1, 0, 0, 0, 0}), 0);
    EXPECT_EQ(VsSystemTimeToSeconds({1970, 1, 0, 2, 0, 0, 0, 0}), 86400);
    EXPECT_EQ(VsSystemTimeToSeconds({1969, 12, 0, 31, 23, 59, 59, 999}), -1);
    EXPECT_EQ(VsSystemTimeToSeconds({2023, 11, 2, 14, 22, 13, 20, 0}), 1700000000);
    EXPECT_EQ(VsSecondsSince1601(), 11644473600LL);
}

TEST(CalendarTimeTest, SecondsBackToARecord) {
    const SystemTime time = VsSecondsToSystemTime(1700000000);
    EXPECT_EQ(time, (SystemTime{2023, 11, 2, 14, 22, 13, 20, 0}));
    EXPECT_EQ(VsSecondsToSystemTime(951782400).month, 2);  // 2000-02-29, a leap day
    EXPECT_EQ(VsSecondsToSystemTime(951782400).day, 29);
}

TEST(CalendarTimeTest, DateTextIsPaddedWithSpacesAndEndsInALineFeed) {
    EXPECT_EQ(VsTimeText(0), "Thu Jan  1  0: 0: 0 1970\n");
    EXPECT_EQ(VsTimeText(1700000000), "Tue Nov 14 22:13:20 2023\n");
    EXPECT_EQ(VsTimeText(0xFFFFFFFFu), "Sun Feb  7  6:28:15 2106\n");
    EXPECT_EQ(VsTimeText(305), "Thu Jan  1  0: 5: 5 1970\n");
}

TEST(CalendarTimeTest, DateTextRefusesAShortBuffer) {
    std::array<char, kTimeTextSize - 1> shortBuffer{};
    EXPECT_EQ(VsFormatTimeText(0, shortBuffer), nullptr);
    std::array<char, kTimeTextSize> buffer{};
    EXPECT_EQ(VsFormatTimeText(0, buffer), buffer.data());
    EXPECT_STREQ(buffer.data(), "Thu Jan  1  0: 0: 0 1970\n");
}

TEST(CalendarTimeTest, CurrentTimeAgreesWithItsRecord) {
    const std::uint32_t utc = VsGetTimeSeconds(false);
    EXPECT_GT(utc, 1700000000u);
    const SystemTime record = VsGetSystemTime(false);
    EXPECT_NEAR(static_cast<double>(VsSystemTimeToSeconds(record)), static_cast<double>(utc), 2.0);
}

}  // namespace
}  // namespace ringwell
