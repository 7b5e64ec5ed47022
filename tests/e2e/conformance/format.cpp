// wsprintfA with the conversions the program uses and at its limits: the
// 1024-byte output, null and unknown arguments, "%%".
#include "tests/e2e/conformance/conformance.h"

#include <cstring>
#include <string>

namespace conformance {
namespace {

// Selects what Format passes after the format string: nothing, the text, the number, the text and
// the number, or the number and its negation.
enum class Args { None, Text, Int, TextInt, TwoInts };

// One row of the table. text and number are passed only as args says, and name labels the printed
// line.
struct FormatCase {
    const char* name;
    const char* format;
    Args args;
    const char* text;
    int number;
};

// The 1022- and 1023-byte strings plus their NUL stay within the 1024-byte output. The 1100-byte
// string goes past it, both as an argument and as the format itself.
const std::string Long1100(1100, 'x');
const std::string Long1023(1023, 'y');
const std::string Long1022(1022, 'z');

// Rows print in this order. s-null passes a null pointer for %s. output-1024 appends '!' to the
// 1023 'y's, so the text alone is 1024 characters.
const FormatCase FormatCases[] = {
    {"s", "[%s]", Args::Text, "abc", 0},
    {"s-empty", "[%s]", Args::Text, "", 0},
    {"s-null", "[%s]", Args::Text, nullptr, 0},
    {"s-shift-jis", "\x83\x51\x81\x5b\x83\x80%s\x95\x5c", Args::Text, "\x83\x41\\", 0},
    {"s-width", "[%5s]", Args::Text, "ab", 0},
    {"s-left", "[%-5s]", Args::Text, "ab", 0},
    {"s-precision", "[%.2s]", Args::Text, "abcdef", 0},
    {"i", "%i", Args::Int, nullptr, 42},
    {"i-negative", "%i", Args::Int, nullptr, -42},
    {"i-min", "%i", Args::Int, nullptr, -2147483647 - 1},
    {"02i-one-digit", "%02i", Args::Int, nullptr, 7},
    {"02i-three-digits", "%02i", Args::Int, nullptr, 123},
    {"02i-zero", "%02i", Args::Int, nullptr, 0},
    {"02i-negative", "%02i", Args::Int, nullptr, -3},
    {"u", "%u", Args::Int, nullptr, 3000000},
    {"u-of-minus-one", "%u", Args::Int, nullptr, -1},
    {"d", "%d", Args::Int, nullptr, -17},
    {"x", "%x", Args::Int, nullptr, 0xbeef},
    {"percent", "100%%", Args::None, nullptr, 0},
    {"unknown-directive", "[%y]", Args::None, nullptr, 0},
    {"unknown-directive-letter-q", "[%q|%k]", Args::None, nullptr, 0},
    {"percent-at-end", "ab%", Args::None, nullptr, 0},
    {"s-and-i", "CopyFile%02i=%s", Args::TextInt, "a.dat", 3},
    {"two-ints", "%i/%u", Args::TwoInts, nullptr, 5},
    {"message", "%s \x83\x68\x83\x89\x83\x43\x83\x75\x82\xc9 %u", Args::TextInt, "D:", 1234},
    {"output-1022", "%s", Args::Text, Long1022.c_str(), 0},
    {"output-1023", "%s", Args::Text, Long1023.c_str(), 0},
    {"output-1024", "%s!", Args::Text, Long1023.c_str(), 0},
    {"output-1100", "%s", Args::Text, Long1100.c_str(), 0},
    {"literal-1100", Long1100.c_str(), Args::None, nullptr, 0},
};

// Returns wsprintfA's own result, so the printed result is the count the call reports rather than
// the buffer's length.
int Format(char* buffer, const FormatCase& c) {
    switch (c.args) {
    case Args::None:
        return wsprintfA(buffer, c.format);
    case Args::Text:
        return wsprintfA(buffer, c.format, c.text);
    case Args::Int:
        return wsprintfA(buffer, c.format, c.number);
    case Args::TextInt:
        // The program's formats name the text first or the number first;
        // both orders are covered by the format strings above.
        return c.format[0] == 'C' ? wsprintfA(buffer, c.format, c.number, c.text)
                                  : wsprintfA(buffer, c.format, c.text, c.number);
    // With number 5, "%i/%u" gets 5 and -5, so the second directive shows how -5 prints as an
    // unsigned value.
    case Args::TwoInts:
        return wsprintfA(buffer, c.format, c.number, -c.number);
    }
    // Reached only for an Args value the switch does not name; no table row has one.
    return -1;
}

} // namespace

void RunFormat() {
    for (const FormatCase& c : FormatCases) {
        // A buffer larger than the limit, filled with a marker, shows how far
        // the call wrote and whether it ended the text.
        char buffer[1200];
        std::memset(buffer, '#', sizeof buffer);
        // The '#' fill stays wherever the call did not write, so bytes past the terminating NUL
        // show whether the call wrote beyond its text.
        const int result = Format(buffer, c);
        const void* end = std::memchr(buffer, '\0', sizeof buffer);
        // A length of -1 means no NUL was found in all 1200 bytes.
        const long length = end == nullptr ? -1 : static_cast<const char*>(end) - buffer;
        // Byte 1024 is the first byte past a 1024-byte output, so a '#' there means the call wrote
        // nothing beyond that limit.
        std::string observed = "result=" + std::to_string(result) +
                               " nul-at=" + std::to_string(length) +
                               " byte1024=" + Escape(std::string(1, buffer[1024]));
        // Only outputs of 64 bytes or fewer are shown whole; the long rows are judged by their
        // counts and byte 1024 alone.
        if (length >= 0 && length <= 64) {
            observed += " [" + Escape(std::string(buffer, static_cast<size_t>(length))) + "]";
        }
        Print("format", c.name, observed);
    }
}

} // namespace conformance
