/*
 * Checks the layer's code page 932 string calls. Case-insensitive comparison is driven by the
 * CompareCases table in both argument orders, and the lead-byte ranges are checked over all 256
 * byte values. The file also covers copying, concatenating and measuring mixed text, and stepping
 * forwards with CharNextA and back with CharPrevA over the offsets each StepCase lists.
 */
#include "platform/win32.h"
#include "tests/unit/platform/string_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the sign of lstrcmpiA is compared, so any magnitude collapses to -1, 0 or 1; for -7 this is
// 0 - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

class CompareNoCase : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareNoCase, OrdersLikeThePlatform) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(Sign(lstrcmpiA(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    // The reversed call must give the opposite sign, so each table row also checks that the
    // ordering is antisymmetric.
    EXPECT_EQ(Sign(lstrcmpiA(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareNoCase, ::testing::ValuesIn(CompareCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeadBytes, AreThoseOfCodePage932) {
    for (int byte = 0; byte < 256; ++byte) {
        // Lead bytes are exactly 0x81–0x9F and 0xE0–0xFC; bytes such as 0x80, 0xA0 and 0xFD just
        // outside these ranges must be reported as not lead bytes.
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE, lead) << "byte " << byte;
    }
}

TEST(StringCalls, CopyConcatenateAndMeasure) {
    // Prefilled with 'z' so that a missing terminator after the copy or concatenation would show
    // in the string comparison.
    char buffer[32] = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
    EXPECT_EQ(lstrcpyA(buffer, "C:\\ゲーム"), buffer);
    EXPECT_EQ(lstrcatA(buffer, "\\A.DAT"), buffer);
    EXPECT_EQ(std::string(buffer), "C:\\ゲーム\\A.DAT");
    // 15 bytes: 3 for "C:\", 6 for the three double-byte characters and 6 for "\A.DAT"; a null
    // pointer measures as 0.
    EXPECT_EQ(lstrlenA(buffer), 15);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

// Steps through text with CharNextA: the byte offsets where characters start.
struct StepCase {
    const char* text;
    std::vector<int> starts;
};

const StepCase StepCases[] = {
    {"", {}},
    {"ab", {0, 1}},
    {"ゲ", {0}},
    {"a表\\", {0, 1, 3}},     // 表 is 0x95 0x5C: its trail byte is not a backslash
    {"\x83", {0}},            // a lead byte at the end is one character
    {"\x83\x41\x83", {0, 2}}, // ... also after a pair
    {"\x81,", {0}},           // any non-NUL byte completes a pair
    {"\xA0\xFD\x80"
     "a",
     {0, 1, 2, 3}}, // not lead bytes
};

class CharSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(CharSteps, NextVisitsEachCharacterAndPrevReturns) {
    const StepCase& c = GetParam();
    std::vector<int> starts;
    const char* p = c.text;
    while (*p != '\0') {
        starts.push_back(static_cast<int>(p - c.text));
        p = CharNextA(p);
    }
    EXPECT_EQ(starts, c.starts) << c.text;
    EXPECT_EQ(CharNextA(p), p) << "CharNextA stays on the NUL";
    // Walks the recorded starts backwards: CharPrevA from each following start, or from the NUL
    // for the last one, must land on the start before it; for "a表\" the NUL at 4 steps back to 3,
    // then 1, then 0.
    for (size_t i = starts.size(); i-- > 0;) {
        const char* at = i + 1 < starts.size() ? c.text + starts[i + 1] : p;
        EXPECT_EQ(CharPrevA(c.text, at) - c.text, starts[i]) << c.text << " before " << at - c.text;
    }
    // At the start of the text CharPrevA cannot move and returns the start itself.
    EXPECT_EQ(CharPrevA(c.text, c.text), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharSteps, ::testing::ValuesIn(StepCases));

} // namespace
