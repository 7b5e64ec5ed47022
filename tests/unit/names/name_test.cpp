// Host file names as member names, shown text, and case-blind patterns.
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/name_pattern.h"
#include "tools/fa2/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(std::u8string_view text) {
    return {text.begin(), text.end()};
}

struct NameCase {
    const char* what;
    std::string host;    // the bytes of the name on disk
    std::string member;  // code page 932; empty when refused
    std::string text;    // as text (UTF-8)
    std::string problem; // a part of the refusal; empty when taken
};

TEST(HostNameTest, DecodesUtf8AndShiftJisAndRefusesTheRest) {
    // Plain literals are code page 932 in this build, u8 literals UTF-8.
    const NameCase cases[] = {
        {"ASCII", "DATA.PAK", "DATA.PAK", "DATA.PAK", ""},
        {"UTF-8 converted", Text(u8"セーブ.DAT"), "セーブ.DAT", Text(u8"セーブ.DAT"), ""},
        {"Shift-JIS taken as it is", "セーブ.DAT", "セーブ.DAT", Text(u8"セーブ.DAT"), ""},
        // 0x5C as a trail byte is no separator.
        {"Shift-JIS with a trail byte 0x5C", "表ソ.TXT", "表ソ.TXT", Text(u8"表ソ.TXT"), ""},
        {"half-width katakana", "\xB1\xB2.TXT", "\xB1\xB2.TXT", Text(u8"ｱｲ.TXT"), ""},
        {"fourteen Shift-JIS bytes", "あいうえお.TXT", "あいうえお.TXT", Text(u8"あいうえお.TXT"),
         ""},
        {"fifteen Shift-JIS bytes", "あいうえお.TXTX", "", Text(u8"あいうえお.TXTX"),
         Text(u8"\"あいうえお.TXTX\" (read as Shift-JIS) takes 15 bytes")},
        // A name that is UTF-8 is read as UTF-8, though its bytes are also
        // half-width katakana in code page 932.
        {"UTF-8 first", Text(u8"été.txt"), "", Text(u8"été.txt"),
         Text(u8"\"été.txt\" cannot be written in code page 932")},
        {"Korean", Text(u8"한국어.txt"), "", Text(u8"한국어.txt"),
         "cannot be written in code page 932"},
        {"neither", "bad\xFF.txt", "", "bad\\xFF.txt",
         "the name \"bad\\xFF.txt\" is neither UTF-8 nor Shift-JIS (code page 932)"},
        {"a lead byte alone", "A\x83", "", "A\\x83", "is neither UTF-8 nor Shift-JIS"},
        {"a control character escaped", "bad\xFF\n", "", "bad\\xFF\\x0A", "\"bad\\xFF\\x0A\""},
        {"drive colon", "A:B.TXT", "", "A:B.TXT", "cannot be a member: the name contains a drive"},
        {"separator", "A\\B.TXT", "", "A\\B.TXT", "the name contains a path separator"},
        {"empty", "", "", "", "the name is empty"},
    };
    for (const NameCase& test : cases) {
        const HostName name = ReadHostName(test.host);
        EXPECT_EQ(name.member, test.member) << test.what;
        EXPECT_EQ(name.text, test.text) << test.what;
        if (test.problem.empty()) {
            EXPECT_EQ(name.problem, "") << test.what;
        } else {
            EXPECT_NE(name.problem.find(test.problem), std::string::npos)
                << test.what << ": " << name.problem;
            EXPECT_TRUE(IsUtf8(name.problem)) << test.what;
        }
    }
}

TEST(ShownTextTest, EscapesWhatIsNotUtf8AndNamesAlsoTheirControls) {
    struct Case {
        std::string bytes;
        std::string text; // ShownText
        std::string name; // ShownName
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {Text(u8"セーブ é 😀"), Text(u8"セーブ é 😀"), Text(u8"セーブ é 😀")},
        {"\x83Z\x81[", "\\x83Z\\x81[", "\\x83Z\\x81["},
        {"\xC0\x80", "\\xC0\\x80", "\\xC0\\x80"},                             // overlong NUL
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},               // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},               // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"}, // past U+10FFFF
        {"\xE3\x81", "\\xE3\\x81", "\\xE3\\x81"},                             // cut short
        {"a\nb\x1B[1m\x7F", "a\nb\x1B[1m\x7F", "a\\x0Ab\\x1B[1m\\x7F"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ShownText(test.bytes), test.text) << test.text;
        EXPECT_EQ(ShownName(test.bytes), test.name) << test.name;
        EXPECT_TRUE(IsUtf8(ShownName(test.bytes))) << test.name;
        EXPECT_EQ(IsUtf8(test.bytes), test.text == test.bytes) << test.text;
    }
}

TEST(NamePatternTest, MatchesAsTheProgramComparesNames) {
    struct Case {
        std::string pattern;
        std::string name;
        bool matches;
    };
    const Case cases[] = {
        {"*.pak", "DATA.PAK", true},
        {"*.PAK", "data.pak", true},
        {"*.pak", "DATA.PAX", false},
        {"Thumbs.db", "THUMBS.DB", true},
        {"thumbs.db", "Thumbs.db.txt", false},
        {"?.txt", "A.TXT", true},
        {"[a-c]*", "Bravo", true},
        {"[a-c]*", "Delta", false},
        {"[!a]*", "Apple", false},
        {"[!a]*", "bravo", true},
        {"a[]]b", "A]B", true},
        {"[[:digit:]].txt", "1.TXT", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"\\a*", "Alpha", true},
        {"[", "[", true},
        // Only letters are folded, as the program folds them: not the
        // characters 0x20 apart that a bitwise fold would take for equal.
        {"[", "{", false},
        {"\\[", "{", false},
        {"@", "`", false},
        {"^", "~", false},
        {"*~", "backup.txt~", true},
        // No byte of a multi-byte character is an ASCII one.
        {"*~", Text(u8"ゲーミ"), false},
        {"*a", Text(u8"ア"), false},
        {Text(u8"セーブ*"), Text(u8"セーブ01.DAT"), true},
        {Text(u8"ｓ*"), Text(u8"Ｓ.DAT"), false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(NamePattern(test.pattern).Matches(test.name), test.matches)
            << test.pattern << " against " << test.name;
    }
    EXPECT_EQ(NamePattern("*.Pak").Text(), "*.Pak");
}

} // namespace
