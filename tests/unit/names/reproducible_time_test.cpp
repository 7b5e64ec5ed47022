// The time of a reproducible build: --mtime's text or SOURCE_DATE_EPOCH.
#include "tools/fa2/package/reproducible_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each case pairs an input with the seconds expected, or nullopt for a refusal. Accepted forms are
// bare decimal digits up to 4294967295, or a UTC date and time with a 'T' or a space between and
// an optional trailing Z. Offsets, a date alone, signs, leading spaces, fractions and words are
// refused.
TEST(ReproducibleTimeTest, TakesSecondsOrAUtcTimeWithinThePeHeadersRange) {
    struct Case {
        std::string text;
        // Empty when the text must be refused. 1700000000 is both the digits and
        // 2023-11-14T22:13:20Z, and 2106-02-07T06:28:15Z is the last second that still fits.
        std::optional<uint32_t> seconds;
    };
    const Case cases[] = {
        {"0", 0u},
        {"1700000000", 1700000000u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, // past the header's 32 bits
        {"99999999999", std::nullopt},
        {"2023-11-14T22:13:20Z", 1700000000u},
        {"2023-11-14 22:13:20", 1700000000u},
        {"1970-01-01T00:00:00Z", 0u},
        {"2000-02-29T00:00:00Z", 951782400u},   // a leap day
        {"2100-02-29T00:00:00Z", std::nullopt}, // 2100 is no leap year
        {"2106-02-07T06:28:15Z", 4294967295u},
        {"2106-02-07T06:28:16Z", std::nullopt},
        {"1969-12-31T23:59:59Z", std::nullopt},
        {"2023-13-01T00:00:00Z", std::nullopt},
        {"2023-11-14T24:00:00Z", std::nullopt},
        {"2023-11-14T22:13:20+09:00", std::nullopt},
        {"2023-11-14", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {" 1700000000", std::nullopt},
        {"1.5", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ParseReproducibleTime(test.text), test.seconds) << '"' << test.text << '"';
    }
}

} // namespace
