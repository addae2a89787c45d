#include "core/time/ntp_timestamp.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(TimestampTest, EpochOf1900) {
    const SystemTime epoch{1900, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(SystemTimeToTimestamp(epoch), (Timestamp{0, 0}));
    const SystemTime back = TimestampToSystemTime({0, 0});
    EXPECT_EQ(back, (SystemTime{1900, 1, 1, 1, 0, 0, 0, 0}));  // a Monday
    EXPECT_EQ(SystemTimeToTimestamp({1970, 1, 4, 1, 0, 0, 0, 0}).seconds, 2208988800u);
}

TEST(TimestampTest, JulianDays) {
    EXPECT_EQ(JulianDayFromDate(1900, 1, 1), kJulianDay1900);
    EXPECT_EQ(JulianDayFromDate(2000, 1, 1), 2451545);
    EXPECT_EQ(JulianDayFromDate(2024, 3, 1), JulianDayFromDate(2024, 2, 29) + 1);
    EXPECT_EQ(JulianDayFromDate(1900, 3, 1), JulianDayFromDate(1900, 2, 28) + 1);
    EXPECT_EQ(JulianDayFromDate(2000, 3, 1), JulianDayFromDate(2000, 2, 29) + 1);
    // Every day from 1900 to past 2100 converts back to itself, one day number after the other.
    CalendarDate previous = DateFromJulianDay(kJulianDay1900 - 1);
    for (std::int32_t j = kJulianDay1900; j < kJulianDay1900 + 80000; ++j) {
        const CalendarDate date = DateFromJulianDay(j);
        ASSERT_EQ(JulianDayFromDate(date.year, date.month, date.day), j);
        ASSERT_TRUE(date.day == previous.day + 1 || (date.day == 1 && date.month != previous.month)) << j;
        previous = date;
    }
}

TEST(TimestampTest, MillisecondsAndFractions) {
    EXPECT_EQ(SystemTimeToTimestamp({1900, 1, 0, 1, 0, 0, 0, 500}).fraction, 0x80000000u);
    EXPECT_EQ(TimestampToSystemTime({0, 0x80000000u}).milliseconds, 500);
    for (std::uint16_t ms = 0; ms < 1000; ++ms) {
        const SystemTime time{2024, 6, 0, 30, 12, 34, 56, ms};
        const SystemTime back = TimestampToSystemTime(SystemTimeToTimestamp(time));
        ASSERT_EQ(back.milliseconds, ms);
        ASSERT_EQ(back.second, 56);
    }
}

TEST(TimestampTest, RoundingCarriesIntoTheNextSecond) {
    const SystemTime time = TimestampToSystemTime({59, 0xFFFFFFFFu});
    EXPECT_EQ(time.milliseconds, 0);
    EXPECT_EQ(time.second, 0);
    EXPECT_EQ(time.minute, 1);
}

TEST(TimestampTest, AdditionCarriesAndWraps) {
    EXPECT_EQ(AddTimestamps({1, 0x80000000u}, {2, 0x80000001u}), (Timestamp{4, 1}));
    EXPECT_EQ(AddTimestamps({0xFFFFFFFFu, 0}, {1, 0}), (Timestamp{0, 0}));
}

TEST(TimestampTest, CalendarRoundTrip) {
    const SystemTime time{2036, 2, 4, 7, 6, 28, 15, 123};  // the last second before the 2036 wrap
    EXPECT_EQ(TimestampToSystemTime(SystemTimeToTimestamp(time)), time);
    EXPECT_EQ(SystemTimeToTimestamp(time).seconds, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ringwell
