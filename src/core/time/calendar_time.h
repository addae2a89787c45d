// Calendar time: the broken-down date and time record, seconds since 1970, and the fixed date text of
// the logs ("Thu Jan  1  0: 0: 0 1970\n").
#pragma once

#include <cstdint>
#include <span>

#include "core/text/vs_string.h"

namespace ringwell {

// A date and time broken into fields, as the system clock reports it.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;      // 1 to 12
    std::uint16_t dayOfWeek = 0;  // 0 = Sunday to 6
    std::uint16_t day = 0;        // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// The date text is 25 characters and its terminator.
inline constexpr std::size_t kTimeTextSize = 26;

// The current time as a record, in local time or in UTC.
[[nodiscard]] SystemTime VsGetSystemTime(bool local);

// Seconds since 1970-01-01 00:00:00 of the current local time (local true) or UTC (local false).
[[nodiscard]] std::uint32_t VsGetTimeSeconds(bool local);

// Seconds from 1970-01-01 00:00:00 to the record's time, negative before 1970. The day of the week and the
// milliseconds play no part.
[[nodiscard]] std::int64_t VsSystemTimeToSeconds(const SystemTime& time);

// Seconds from 1601-01-01 to 1970-01-01: 11,644,473,600.
[[nodiscard]] std::int64_t VsSecondsSince1601();

// The record of a time given in seconds since 1970, in UTC, with its day of the week.
[[nodiscard]] SystemTime VsSecondsToSystemTime(std::uint32_t seconds);

// Writes "Ddd Mmm dd hh:mm:ss yyyy\n" with the numbers padded by spaces, not zeros, and returns the
// buffer; null when the buffer is shorter than kTimeTextSize.
char* VsFormatTimeText(std::uint32_t seconds, std::span<char> buffer);

// The same text as a string.
[[nodiscard]] CVsString VsTimeText(std::uint32_t seconds);

}  // namespace ringwell
