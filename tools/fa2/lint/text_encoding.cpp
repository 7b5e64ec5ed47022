/*
 * Sorts a profile file's bytes into one TextEncoding by running tests in a fixed order.
 * DetectTextEncoding looks for a byte order mark first. It then sends any text holding a NUL byte
 * to Utf16WithoutMark, which weighs where the NULs stand against whether each byte order decodes.
 * Otherwise IsUtf8WithNonAscii and IsPlausibleShiftJis choose between UTF-8 and the Shift-JIS
 * default. TextEncodingName and HidesKeys map a result to findings text and to whether keys would
 * be misread.
 */
#include "tools/fa2/lint/text_encoding.h"

#include "tools/fa2/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The cast to unsigned lets comparisons with 0x80 and above work where char is signed; at is not
// checked against the size.
uint8_t Byte(std::string_view bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]);
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
    // substr clamps to what is there, so a shorter input compares unequal: "\xFF" against
    // "\xFF\xFE" is false.
    return bytes.substr(0, mark.size()) == mark;
}

// Both bounds are inclusive.
bool InRange(uint8_t byte, uint8_t low, uint8_t high) {
    return byte >= low && byte <= high;
}

// The bytes as UTF-16 in one byte order: an even length, every surrogate
// in a pair, and no NUL character.
bool ReadsAsUtf16(std::string_view bytes, bool littleEndian) {
    // An odd length cannot be made of whole 16-bit units.
    if (bytes.size() % 2 != 0) {
        return false;
    }
    bool expectLow = false; // a high surrogate came before
    for (size_t at = 0; at < bytes.size(); at += 2) {
        // The bytes 41 00 give unit 0x0041 little-endian but 0x4100 big-endian.
        const uint16_t unit = littleEndian ? Byte(bytes, at) | Byte(bytes, at + 1) << 8
                                           : Byte(bytes, at) << 8 | Byte(bytes, at + 1);
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate is accepted only right after a high one, and right after a high one only
        // a low one is accepted.
        if (unit == 0 || low != expectLow) {
            return false;
        }
        expectLow = unit >= 0xD800 && unit <= 0xDBFF;
    }
    // Text that ends on a high surrogate leaves it unpaired.
    return !expectLow;
}

// UTF-16 without a byte order mark, told by where its NUL bytes stand.
TextEncoding Utf16WithoutMark(std::string_view bytes) {
    size_t odd = 0;
    size_t even = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\0') {
            // ASCII "A" is 41 00 little-endian, with its NUL at an odd offset, and 00 41
            // big-endian, with its NUL at an even offset.
            ++(at % 2 == 1 ? odd : even);
        }
    }
    const bool little = ReadsAsUtf16(bytes, true);
    const bool big = ReadsAsUtf16(bytes, false);
    // Little-endian wins when only it reads, or when both read and at least as many NULs stand at
    // odd offsets.
    if (little && (!big || odd >= even)) {
        return TextEncoding::Utf16Le;
    }
    // Text with NUL bytes that reads in neither order falls back to Shift-JIS.
    return big ? TextEncoding::Utf16Be : TextEncoding::ShiftJis;
}

} // namespace

bool IsUtf8WithNonAscii(std::string_view bytes) {
    bool nonAscii = false;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes, at);
        // A zero length ends the scan as not UTF-8.
        if (length == 0) {
            return false;
        }
        nonAscii = nonAscii || length > 1;
        at += length;
    }
    // Empty or pure ASCII input gives false.
    return nonAscii;
}

bool IsPlausibleShiftJis(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const uint8_t lead = Byte(bytes, at);
        // NUL, 80, A0 and F0-F9 and FD-FF as lead bytes are not accepted here and are rejected
        // below.
        if (InRange(lead, 0x01, 0x7F) || InRange(lead, 0xA1, 0xDF)) {
            ++at;
            continue;
        }
        if (!InRange(lead, 0x81, 0x9F) && !InRange(lead, 0xE0, 0xEF) &&
            !InRange(lead, 0xFA, 0xFC)) {
            return false;
        }
        // A lead byte in the last position has no trail byte.
        if (at + 1 == bytes.size()) {
            return false;
        }
        const uint8_t trail = Byte(bytes, at + 1);
        if (!InRange(trail, 0x40, 0x7E) && !InRange(trail, 0x80, 0xFC)) {
            return false;
        }
        // For example, E3 followed by 81 is rejected even though both bytes are in range.
        if (InRange(lead, 0xE0, 0xEF) && InRange(trail, 0x80, 0xBF)) {
            return false;
        }
        at += 2;
    }
    return true;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        return TextEncoding::Utf8Bom;
    }
    if (StartsWith(bytes, "\xFF\xFE")) {
        return TextEncoding::Utf16LeBom;
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        return TextEncoding::Utf16BeBom;
    }
    // Any NUL byte settles the result in Utf16WithoutMark, which may still return Shift-JIS.
    if (bytes.find('\0') != std::string_view::npos) {
        return Utf16WithoutMark(bytes);
    }
    // Text that is valid both as UTF-8 and as plausible Shift-JIS is reported as Shift-JIS.
    if (IsUtf8WithNonAscii(bytes) && !IsPlausibleShiftJis(bytes)) {
        return TextEncoding::Utf8;
    }
    return TextEncoding::ShiftJis;
}

const char* TextEncodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::ShiftJis:
        return "Shift-JIS (code page 932)";
    case TextEncoding::Utf8Bom:
        return "UTF-8 with a byte order mark";
    case TextEncoding::Utf16LeBom:
        return "UTF-16 (little-endian, with a byte order mark)";
    case TextEncoding::Utf16BeBom:
        return "UTF-16 (big-endian, with a byte order mark)";
    case TextEncoding::Utf16Le:
        return "UTF-16 (little-endian, without a byte order mark)";
    case TextEncoding::Utf16Be:
        return "UTF-16 (big-endian, without a byte order mark)";
    case TextEncoding::Utf8:
        return "UTF-8";
    }
    // Reached only for a value that is none of the enumerators.
    return "";
}

bool HidesKeys(TextEncoding encoding) {
    // True for the five marked or UTF-16 kinds.
    return encoding != TextEncoding::ShiftJis && encoding != TextEncoding::Utf8;
}
