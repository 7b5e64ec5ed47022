/*
 * Turns --mtime text or SOURCE_DATE_EPOCH into a 32-bit count of seconds since 1970.
 * ParseReproducibleTime takes plain digits through Digits, or an ISO date through IsoSeconds,
 * which checks the calendar and converts with DaysFromCivil. ReproducibleTime chooses which text
 * to parse and throws ToolError naming its source when that text fails.
 */
#include "tools/fa2/package/reproducible_time.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/shown_text.h"

#include <cstdlib>
#include <string_view>

namespace {

// The number in text[at, at + digits), or empty when any is not a digit.
std::optional<int64_t> Digits(std::string_view text, size_t at, size_t digits) {
    // The bounds are checked first, so a short text gives empty rather than reading past its end.
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Counting years from March puts the leap day last, so January and February belong to the
    // previous year. Example 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080, and 4*146097+135080-719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Floor division into 400-year eras, so negative years round down rather than toward zero.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool LeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "YYYY-MM-DD[T ]HH:MM:SS[Z]" as seconds since 1970.
std::optional<int64_t> IsoSeconds(std::string_view text) {
    if (text.ends_with('Z')) {
        text.remove_suffix(1);
    }
    // After the optional Z the text must be exactly 19 characters with separators at fixed places,
    // so offsets, fractions or missing zero padding fail here.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    static constexpr int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The day limit adds one in February of a leap year, so 2024-02-29 passes and 2023-02-29
    // fails; a second of 60 is refused.
    if (*month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth[*month - 1] + (*month == 2 && LeapYear(*year) ? 1 : 0) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // Example: 1970-01-02 00:00:10 gives 1*86400 + 10 = 86410.
    return DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

} // namespace

const char* const ReproducibleTimeHelp =
    "stamp every member taken from a file no later than TIME (and build: UPDATE.EXE's header "
    "with TIME), so that two checkouts give the same bytes: seconds since 1970 or a UTC time "
    "(2024-05-01T12:34:56Z); without it, SOURCE_DATE_EPOCH when set";

std::optional<uint32_t> ParseReproducibleTime(const std::string& text) {
    std::optional<int64_t> seconds;
    // At most ten digits go to Digits, whose largest result 9999999999 fits int64. Longer or
    // non-digit text, including the empty one, goes to IsoSeconds, which refuses anything not 19
    // characters long.
    if (!text.empty() && text.size() <= 10 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        seconds = Digits(text, 0, text.size());
    } else {
        seconds = IsoSeconds(text);
    }
    // 4294967295 is accepted and 4294967296 refused, matching the 32-bit time stamp.
    if (!seconds || *seconds < 0 || *seconds > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*seconds);
}

std::optional<uint32_t> ReproducibleTime(const std::string& mtimeOption) {
    std::string label = "--mtime";
    std::string text = mtimeOption;
    // An empty --mtime counts as not given. An unset or empty SOURCE_DATE_EPOCH then means no
    // reproducible time at all.
    if (text.empty()) {
        const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
        if (epoch == nullptr || *epoch == '\0') {
            return std::nullopt;
        }
        // label records where the text came from, so the error names the option or the variable.
        label = "SOURCE_DATE_EPOCH";
        text = epoch;
    }
    const std::optional<uint32_t> time = ParseReproducibleTime(text);
    if (!time) {
        throw ToolError(label, "\"" + ShownName(text) +
                                   "\" is not a time from 1970 to 2106: give seconds since 1970 "
                                   "or a UTC time such as 2024-05-01T12:34:56Z");
    }
    return time;
}
