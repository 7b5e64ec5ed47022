// Text as fa2 shows it.
#include "tools/fa2/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(std::u8string_view text) {
    return {text.begin(), text.end()};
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

} // namespace
