// MultiByteToWideChar from code page 932, case by case as Wine converts
// (the conformance family "wide" compares every pair with it).
#include "tests/unit/platform/platform_fixture.h"

#include <string>

namespace {

// One MultiByteToWideChar call: a bytes value of -1 reads up to the NUL and counts the NUL as an
// output unit, as the WithTheNul case gives three units for two characters.
struct WideCase {
    const char* name;
    const char* text;
    int bytes;
    DWORD flags;
    std::u16string expected; // with result 0: the last error's case
    DWORD error;             // ERROR_SUCCESS: the call succeeds
};

// Rows worth noting: a lead byte with no usable trail becomes U+30FB, whether it ends the input,
// precedes a NUL or precedes a blank that it then consumes. Unmapped single bytes map as listed
// instead of failing. Only MB_ERR_INVALID_CHARS turns these into ERROR_NO_UNICODE_TRANSLATION, yet
// it still accepts 0x80.
const WideCase WideCases[] = {
    {"KanaAndKanji", "星空の約束", 10, 0, u"星空の約束", ERROR_SUCCESS},
    {"WithTheNul", "表示", -1, 0, std::u16string(u"表示", 3), ERROR_SUCCESS},
    {"TrailByteBackslash", "\x95\x5C\x83\x5C", 4, 0, u"表ソ", ERROR_SUCCESS},
    {"HalfWidthKatakana", "\xB1\xDF", 2, 0, u"\uFF71\uFF9F", ERROR_SUCCESS},
    {"LeadAtTheEnd", "a\x81", 2, 0, u"a\u30FB", ERROR_SUCCESS},
    {"LeadBeforeTheNul", "a\x81", -1, 0, std::u16string(u"a\u30FB", 3), ERROR_SUCCESS},
    {"LeadBeforeANulWithinTheLength", "\x81\0a", 3, 0, std::u16string(u"\u30FB\0a", 3),
     ERROR_SUCCESS},
    {"LeadTakesABlankAsItsTrail", "\x81\x20x", 3, 0, u"\u30FBx", ERROR_SUCCESS},
    {"PairWithoutCharacter", "\x85\x40", 2, 0, u"\u30FB", ERROR_SUCCESS},
    {"SingleBytesWithoutCharacters", "\x80\xA0\xFD\xFF", 4, 0, u"\u0080\uF8F0\uF8F1\uF8F3",
     ERROR_SUCCESS},
    {"StrictRefusesAPairWithoutCharacter", "a\x85\x40", 3, MB_ERR_INVALID_CHARS, u"",
     ERROR_NO_UNICODE_TRANSLATION},
    {"StrictRefusesALoneLead", "\x81", 1, MB_ERR_INVALID_CHARS, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"StrictTakesByte80", "\x80", 1, MB_ERR_INVALID_CHARS, u"\u0080", ERROR_SUCCESS},
    {"NoBytes", "x", 0, 0, u"", ERROR_INVALID_PARAMETER},
    {"OtherFlags", "x", 1, 0x1, u"", ERROR_INVALID_FLAGS},
};

class WideConversion : public PlatformTest, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideConversion, ConvertsAsThePlatformDoes) {
    const WideCase& c = GetParam();
    // Zeroed and sized to the 16 units passed to the call, so any unit written past count would
    // not affect the compared string.
    WCHAR wide[16] = {};
    // The error is cleared first because a successful call must leave it unchanged for the check
    // against ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    const int count = MultiByteToWideChar(932, c.flags, c.text, c.bytes, wide, 16);
    EXPECT_EQ(GetLastError(), c.error);
    // On failure count is 0, so the expected text of a failing case is empty.
    EXPECT_EQ(std::u16string(wide, static_cast<size_t>(count)), c.expected);
    if (c.error == ERROR_SUCCESS) {
        // A first call with no output buffer must report exactly the number of units the real
        // conversion wrote.
        EXPECT_EQ(MultiByteToWideChar(932, c.flags, c.text, c.bytes, nullptr, 0), count)
            << "the size asked for first";
    } else {
        EXPECT_EQ(count, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WideConversion, ::testing::ValuesIn(WideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The layer converts from code page 932 only: the program names it, and a
// conversion in the ANSI code page would not be what the program shows.
TEST_F(PlatformTest, WideConversionRefusesOtherCodePages) {
    WCHAR wide[8];
    // Code page 0 is refused too, so the ANSI code page is never used even when asked for by that
    // value.
    for (const UINT codePage : {0u, 1252u, 936u, 65001u}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", 3, wide, 8), 0) << codePage;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << codePage;
    }
}

TEST_F(PlatformTest, WideConversionNeedsRoomForEveryUnit) {
    WCHAR wide[2];
    SetLastError(ERROR_SUCCESS);
    // "abc" needs three units; with room for two the whole call fails with
    // ERROR_INSUFFICIENT_BUFFER instead of writing a partial result.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

} // namespace
