// Timestamps of 32-bit seconds since 1900-01-01 00:00 UTC and a 32-bit binary fraction of a second, the
// form in which RTCP reports carry the wall-clock time, and their conversion to and from calendar time.
#pragma once

#include <array>
#include <cstdint>

#include "core/time/calendar_time.h"

namespace ringwell {

struct Timestamp {
    std::uint32_t seconds = 0;   // since 1900-01-01 00:00 UTC, modulo 2^32
    std::uint32_t fraction = 0;  // units of 2^-32 s

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct CalendarDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;

    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The day number of 1900-01-01.
inline constexpr std::int32_t kJulianDay1900 = 2415021;

// Julian day numbers of the Gregorian calendar.
[[nodiscard]] std::int32_t JulianDayFromDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);
[[nodiscard]] CalendarDate DateFromJulianDay(std::int32_t julianDay);

// The day of the week is ignored; milliseconds above 999 are taken as 999.
[[nodiscard]] Timestamp SystemTimeToTimestamp(const SystemTime& time);
// Rounds to the nearest millisecond, which may carry into the next second; sets every field.
[[nodiscard]] SystemTime TimestampToSystemTime(Timestamp timestamp);
// The fraction's carry goes into the seconds; the seconds wrap modulo 2^32.
[[nodiscard]] Timestamp AddTimestamps(Timestamp a, Timestamp b);

// Entry i is i milliseconds as a fraction: round(i * 2^32 / 1000), halves rounded up.
[[nodiscard]] const std::array<std::uint32_t, 1000>& MillisecondFractions();

}  // namespace ringwell
