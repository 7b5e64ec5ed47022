// A member's FILETIME as ISO 8601 text.
#include "tools/fa2/package/filetime.h"

#include "tools/fa2/host/file_times.h"

#include <cstdio>

namespace {

constexpr int64_t SecondsPerDay = 86'400;

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a day counted from 1970-01-01.
CivilDate CivilFromDays(int64_t days) {
    // Moves the day count so that it starts on 0000-03-01, which puts the leap day at the end of
    // each shifted year.
    days += 719'468;
    // Floor division, so negative day counts fall into the earlier 400-year era.
    const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const int64_t dayOfEra = days - era * 146'097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    // Shifted months 0 to 9 are March to December; 10 and 11 are January and February of the next
    // year, hence the +1 below.
    const auto month =
        static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

std::string FormatFileTime(FILETIME time) {
    const uint64_t ticks = FileTimeTicks(time);
    const int64_t seconds =
        static_cast<int64_t>(ticks / FileTimeTicksPerSecond) - SecondsFrom1601To1970;
    const auto fraction = static_cast<unsigned>(ticks % FileTimeTicksPerSecond);
    // Floor division: seconds -1 gives days -1 and secondOfDay 86399, which is 23:59:59 of
    // 1969-12-31.
    const int64_t days = (seconds >= 0 ? seconds : seconds - (SecondsPerDay - 1)) / SecondsPerDay;
    const int64_t secondOfDay = seconds - days * SecondsPerDay;
    const CivilDate date = CivilFromDays(days);

    char text[64];
    int length = std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                               static_cast<long long>(date.year), date.month, date.day,
                               static_cast<long long>(secondOfDay / 3600),
                               static_cast<long long>(secondOfDay / 60 % 60),
                               static_cast<long long>(secondOfDay % 60));
    std::string result(text, static_cast<size_t>(length));
    if (fraction != 0) {
        // A fraction of 5000000 ticks prints ".5000000", and the trailing zeros are then dropped
        // to leave ".5".
        std::snprintf(text, sizeof text, ".%07u", fraction);
        std::string digits = text;
        digits.erase(digits.find_last_not_of('0') + 1);
        result += digits;
    }
    return result + "Z";
}
