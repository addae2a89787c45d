#include "core/time/calendar_time.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace ringwell {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(1601, 1, 1) * kSecondsPerDay == -11644473600LL);

constexpr std::array<std::string_view, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

SystemTime VsGetSystemTime(bool local) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    if (local) {
        localtime_r(&now.tv_sec, &fields);
    } else {
        gmtime_r(&now.tv_sec, &fields);
    }
    SystemTime time;
    time.year = static_cast<std::uint16_t>(fields.tm_year + 1900);
    time.month = static_cast<std::uint16_t>(fields.tm_mon + 1);
    time.dayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
    time.day = static_cast<std::uint16_t>(fields.tm_mday);
    time.hour = static_cast<std::uint16_t>(fields.tm_hour);
    time.minute = static_cast<std::uint16_t>(fields.tm_min);
    time.second = static_cast<std::uint16_t>(fields.tm_sec);
    time.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return time;
}

std::uint32_t VsGetTimeSeconds(bool local) {
    return static_cast<std::uint32_t>(VsSystemTimeToSeconds(VsGetSystemTime(local)));
}

std::int64_t VsSystemTimeToSeconds(const SystemTime& time) {
    const std::int64_t days = DaysFromCivil(time.year, time.month, time.day);
    return days * kSecondsPerDay + std::int64_t{time.hour} * 3600 + std::int64_t{time.minute} * 60 +
           time.second;
}

std::int64_t VsSecondsSince1601() { return -DaysFromCivil(1601, 1, 1) * kSecondsPerDay; }

SystemTime VsSecondsToSystemTime(std::uint32_t seconds) {
    const std::int64_t days = seconds / kSecondsPerDay;
    const std::int64_t rest = seconds % kSecondsPerDay;
    const CivilDate date = CivilFromDays(days);
    SystemTime time;
    time.year = static_cast<std::uint16_t>(date.year);
    time.month = static_cast<std::uint16_t>(date.month);
    time.day = static_cast<std::uint16_t>(date.day);
    time.dayOfWeek = static_cast<std::uint16_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
    time.hour = static_cast<std::uint16_t>(rest / 3600);
    time.minute = static_cast<std::uint16_t>(rest / 60 % 60);
    time.second = static_cast<std::uint16_t>(rest % 60);
    return time;
}

char* VsFormatTimeText(std::uint32_t seconds, std::span<char> buffer) {
    if (buffer.size() < kTimeTextSize) return nullptr;
    const SystemTime time = VsSecondsToSystemTime(seconds);
    const std::string_view day = time.dayOfWeek < kDayNames.size() ? kDayNames[time.dayOfWeek] : "";
    const std::string_view month =
        time.month >= 1 && time.month <= kMonthNames.size() ? kMonthNames[time.month - 1u] : "";
    const int written =
        std::snprintf(buffer.data(), buffer.size(), "%.*s %.*s %2d %2d:%2d:%2d %4d\n",
                      static_cast<int>(day.size()), day.data(), static_cast<int>(month.size()), month.data(),
                      time.day, time.hour, time.minute, time.second, time.year);
    if (written < 0 || static_cast<std::size_t>(written) >= buffer.size()) return nullptr;
    return buffer.data();
}

CVsString VsTimeText(std::uint32_t seconds) {
    std::array<char, kTimeTextSize> buffer{};
    const char* text = VsFormatTimeText(seconds, buffer);
    return text ? CVsString(text) : CVsString();
}

}  // namespace ringwell
