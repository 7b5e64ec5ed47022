// The encoding of a profile file told from its bytes: each form, where the
// rules part, and text that is both valid UTF-8 and plausible Shift-JIS.
#include "tools/fa2/lint/text_encoding.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A u8"..." literal as bytes (plain literals are code page 932 here).
std::string Utf8(std::u8string_view text) {
    return {text.begin(), text.end()};
}

struct EncodingCase {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    bool utf8;     // IsUtf8WithNonAscii
    bool shiftJis; // IsPlausibleShiftJis
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Ini = "[SETUP]\r\nGameTitle=";

std::vector<EncodingCase> Cases() {
    using E = TextEncoding;
    return {
        {"Empty", "", E::ShiftJis, false, true},
        {"Ascii", Ini + "T\r\n", E::ShiftJis, false, true},
        {"ShiftJisKanaAndKanji", Ini + "月影の館\r\n", E::ShiftJis, false, true},
        {"ShiftJisHalfWidth", Ini + "ｹﾞｰﾑ\r\n", E::ShiftJis, false, true},
        {"ShiftJisIbmExtension", Ini + "\xFA\x40\r\n", E::ShiftJis, false, true},
        {"Utf8Kanji", Ini + Utf8(u8"月影の館\r\n"), E::Utf8, true, false},
        {"Utf8KanaAfterLatin", Ini + Utf8(u8"Ver.あい\r\n"), E::Utf8, true, false},
        {"Utf8FourBytes", Ini + Utf8(u8"\U0001F319\r\n"), E::Utf8, true, false},
        {"Utf8FullWidth", Utf8(u8"ＡＢ"), E::Utf8, true, false},
        // Both: the file's own encoding is assumed.
        {"BothHalfWidthPairs", Ini + "ﾃｽ ﾏｲ\r\n", E::ShiftJis, true, true},
        {"BothHalfWidthThenKana", Ini + "ﾒｰﾃア\r\n", E::ShiftJis, true, true},
        {"BothLatinInUtf8", Ini + Utf8(u8"Café\r\n"), E::ShiftJis, true, true},
        // A level-2 kanji that starts a UTF-8 character: told as UTF-8.
        {"LevelTwoKanjiThatReadsAsUtf8", Ini + "鬢ア\r\n", E::Utf8, true, false},
        // Not valid UTF-8: an overlong form, a surrogate, beyond U+10FFFF, cut.
        {"Utf8Overlong", Ini + "\xE0\x80\xAF", E::ShiftJis, false, false},
        {"Utf8Surrogate", Ini + "\xED\xA0\x80", E::ShiftJis, false, false},
        {"Utf8BeyondUnicode", Ini + "\xF4\x90\x80\x80", E::ShiftJis, false, false},
        {"Utf8Cut", Ini + "\xE6\x9C", E::ShiftJis, false, false},
        // Not plausible Shift-JIS: lone bytes no character starts with, a
        // user-defined row, a lead byte at the end.
        {"LoneByte80", "\x80", E::ShiftJis, false, false},
        {"LoneByteA0", "\xA0", E::ShiftJis, false, false},
        {"UserDefinedRow", "\xF0\x40", E::ShiftJis, false, false},
        {"LeadByteAtTheEnd", "A\x82", E::ShiftJis, false, false},
        {"TrailByteOutOfRange", "\x82\x3F", E::ShiftJis, false, false},
        // Byte order marks, whatever follows.
        {"Utf8Mark", "\xEF\xBB\xBF" + Ini, E::Utf8Bom, true, false},
        {"Utf8MarkAlone", "\xEF\xBB\xBF", E::Utf8Bom, true, false},
        {"Utf8MarkBeforeShiftJis", "\xEF\xBB\xBF" + Ini + "月", E::Utf8Bom, false, false},
        {"Utf16LittleEndianMark", std::string("\xFF\xFE[\0S\0]\0", 8), E::Utf16LeBom, false, false},
        {"Utf16BigEndianMark", std::string("\xFE\xFF\0[\0S\0]", 8), E::Utf16BeBom, false, false},
        {"Utf16MarkAlone", "\xFF\xFE", E::Utf16LeBom, false, false},
        // UTF-16 without a mark: NUL bytes, and a reading in that order.
        {"Utf16LittleEndian", std::string("[\0S\0]\0", 6), E::Utf16Le, false, false},
        {"Utf16BigEndian", std::string("\0[\0S\0]", 6), E::Utf16Be, false, false},
        {"Utf16KanjiLittleEndian", std::string("\x08\x67=\0", 4), E::Utf16Le, false, false},
        {"Utf16AsManyNulsEitherWay", std::string("A\0\0A", 4), E::Utf16Le, false, false},
        {"Utf16OnlyBigEndianReads",
         std::string("\0\xD8"
                     "A\0",
                     4),
         E::Utf16Be, false, false},
        {"NulsOfOddLength", std::string("A\0B", 3), E::ShiftJis, false, false},
        {"NulCharacter", std::string("\0\0", 2), E::ShiftJis, false, false},
        {"LoneSurrogateBothWays", std::string("\0\xDC\xDC\0", 4), E::ShiftJis, false, false},
    };
}

class TextEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncodingTest, IsTold) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding);
    EXPECT_EQ(IsUtf8WithNonAscii(c.bytes), c.utf8);
    EXPECT_EQ(IsPlausibleShiftJis(c.bytes), c.shiftJis);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TextEncodingTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Which encodings hide a file's keys from a Shift-JIS reading.
TEST(TextEncoding, MarksAndUtf16HideTheKeys) {
    EXPECT_FALSE(HidesKeys(TextEncoding::ShiftJis));
    EXPECT_FALSE(HidesKeys(TextEncoding::Utf8));
    for (TextEncoding encoding :
         {TextEncoding::Utf8Bom, TextEncoding::Utf16LeBom, TextEncoding::Utf16BeBom,
          TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        EXPECT_TRUE(HidesKeys(encoding)) << TextEncodingName(encoding);
    }
}

} // namespace
