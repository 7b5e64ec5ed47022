// The encoding of a profile file (UPDATE.INI, SETUP.INI) told from its
// bytes. The updater reads both as Shift-JIS (code page 932) text; a file
// saved in another encoding loses its keys or shows other texts.
// docs/authoring.md gives the rules in words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class TextEncoding {
    ShiftJis,   // nothing shows another encoding
    Utf8Bom,    // starts with the UTF-8 byte order mark EF BB BF
    Utf16LeBom, // starts with FF FE
    Utf16BeBom, // starts with FE FF
    Utf16Le,    // UTF-16 without a byte order mark
    Utf16Be,
    Utf8, // valid UTF-8 with non-ASCII characters that is not plausible Shift-JIS
};

// In this order: a byte order mark; NUL bytes (never in Shift-JIS text) in a
// file that reads as UTF-16, little-endian when more of them stand at odd
// offsets than at even ones (where ASCII characters put them), big-endian
// when fewer, little-endian when as many and both orders read; valid UTF-8
// with a non-ASCII character that is not plausible Shift-JIS; else
// Shift-JIS.
TextEncoding DetectTextEncoding(std::string_view bytes);

// Valid UTF-8 (no overlong form, no surrogate, nothing beyond U+10FFFF)
// that holds a character outside ASCII.
bool IsUtf8WithNonAscii(std::string_view bytes);

// Read from its first byte with the rules of code page 932, the text is made
// of ASCII characters other than NUL, half-width katakana (A1-DF), and
// double-byte characters of a lead byte 81-9F, E0-EF or FA-FC and a trail
// byte 40-7E or 80-FC; and none of those has a lead byte E0-EF with a trail
// byte 80-BF, the pair that every three-byte UTF-8 character makes where it
// starts a character.
bool IsPlausibleShiftJis(std::string_view bytes);

// The encoding in findings: "UTF-16 (little-endian, with a byte order mark)".
const char* TextEncodingName(TextEncoding encoding);

// A byte order mark or UTF-16: read as Shift-JIS, the file's keys are not
// the ones written (the mark joins the first line; UTF-16 puts a NUL byte
// into every ASCII character).
bool HidesKeys(TextEncoding encoding);
