#include "core/time/ntp_timestamp.h"

#include <algorithm>

namespace ringwell {

namespace {

constexpr std::array<std::uint32_t, 1000> MakeMillisecondFractions() {
    std::array<std::uint32_t, 1000> table{};
    for (std::uint64_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint32_t>(((i << 32) + 500) / 1000);
    return table;
}

constexpr std::array<std::uint32_t, 1000> kMillisecondFractions = MakeMillisecondFractions();
static_assert(kMillisecondFractions[1] == 0x00418937 && kMillisecondFractions[2] == 0x0083126F);
static_assert(kMillisecondFractions[500] == 0x80000000 && kMillisecondFractions[999] == 0xFFBE76C9);

// Half a millisecond, 2^32 / 2000 truncated: added before the fraction is cut to whole milliseconds.
constexpr Timestamp kHalfMillisecond{0, 0x0020C49B};
constexpr double kMillisecondsPerFractionUnit = 1000.0 / 4294967296.0;

}  // namespace

const std::array<std::uint32_t, 1000>& MillisecondFractions() { return kMillisecondFractions; }

std::int32_t JulianDayFromDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    const std::int32_t early = month < 3 ? 1 : 0;
    const std::int32_t y = year - early;
    const std::int32_t m = early ? month + 9 : month - 3;
    const std::int32_t century = y / 100;
    const std::int32_t yearOfCentury = y - 100 * century;
    return (146097 * century) / 4 + (1461 * yearOfCentury) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

CalendarDate DateFromJulianDay(std::int32_t julianDay) {
    std::int32_t t = 4 * (julianDay - 1721119) - 1;
    const std::int32_t century = t / 146097;
    std::int32_t d = (t - 146097 * century) / 4;
    t = 4 * d + 3;
    const std::int32_t yearOfCentury = t / 1461;
    d = (t - 1461 * yearOfCentury + 4) / 4;
    t = 5 * d - 3;
    const std::int32_t m = t / 153;
    const std::int32_t day = (t - 153 * m + 5) / 5;
    std::int32_t year = 100 * century + yearOfCentury;
    std::int32_t month = m + 3;
    if (m >= 10) {
        month = m - 9;
        ++year;
    }
    return {static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
            static_cast<std::uint16_t>(day)};
}

Timestamp SystemTimeToTimestamp(const SystemTime& time) {
    const auto days =
        static_cast<std::uint32_t>(JulianDayFromDate(time.year, time.month, time.day) - kJulianDay1900);
    const std::uint32_t seconds = ((days * 24u + time.hour) * 60u + time.minute) * 60u + time.second;
    const std::size_t milliseconds =
        std::min<std::size_t>(time.milliseconds, kMillisecondFractions.size() - 1);
    return {seconds, kMillisecondFractions[milliseconds]};
}

Timestamp AddTimestamps(Timestamp a, Timestamp b) {
    const std::uint64_t fraction = std::uint64_t{a.fraction} + b.fraction;
    return {a.seconds + b.seconds + static_cast<std::uint32_t>(fraction >> 32),
            static_cast<std::uint32_t>(fraction)};
}

SystemTime TimestampToSystemTime(Timestamp timestamp) {
    const Timestamp t = AddTimestamps(timestamp, kHalfMillisecond);
    const std::uint32_t s = t.seconds;
    SystemTime time;
    time.second = static_cast<std::uint16_t>(s % 60);
    time.minute = static_cast<std::uint16_t>(s / 60 % 60);
    time.hour = static_cast<std::uint16_t>(s / 3600 - s / 86400 * 24);
    const std::int32_t julianDay = kJulianDay1900 + static_cast<std::int32_t>(s / 86400);
    time.dayOfWeek = static_cast<std::uint16_t>((julianDay + 1) % 7);
    const CalendarDate date = DateFromJulianDay(julianDay);
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    time.milliseconds =
        static_cast<std::uint16_t>(static_cast<double>(t.fraction) * kMillisecondsPerFractionUnit);
    return time;
}

}  // namespace ringwell
