// Code page 932 named explicitly, which does not depend on the ANSI code
// page, so this family is also compared in the other locales:
// MultiByteToWideChar, which the program converts every shown text with
// (single cases with and without MB_ERR_INVALID_CHARS, and every byte and
// every pair of a lead byte, summed up per lead byte), and CharNextExA, which
// finds the member name in an entry's path.
#include "tests/e2e/conformance/conformance.h"

#include <cstdio>

namespace conformance {
namespace {

struct WideCase {
    const char* name;
    const char* text;
    int bytes; // -1: up to and with the NUL
};

const WideCase WideCases[] = {
    {"ascii", "Game 1.01", 9},
    {"kana-and-kanji", "星空の約束 アップデート", -1},
    {"trail-byte-backslash", "表示\\ソ", -1},
    {"half-width-katakana", "ｱｯﾌﾟﾃﾞｰﾄ", -1},
    {"full-width-letters", "ＣＤ－ＲＯＭ", -1},
    {"nec-row-13", "\x87\x40\x87\x54", 4},
    {"user-defined-area", "\xF0\x40\xF9\xFC", 4},
    {"lead-at-end", "a\x81", 2},
    {"lead-before-nul", "a\x81", -1},
    {"lead-before-nul-within-length", "\x81\0a", 3},
    {"lead-before-blank", "\x81\x20x", 3},
    {"lead-before-7f", "\x81\x7F", 2},
    {"lead-before-fd", "\x81\xFD", 2},
    {"pair-without-character", "\x85\x40", 2},
    {"byte-80", "\x80", 1},
    {"byte-a0", "\xA0", 1},
    {"bytes-fd-ff", "\xFD\xFE\xFF", 3},
};

std::string Units(const WCHAR* wide, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04x", i == 0 ? "" : " ",
                      static_cast<unsigned>(static_cast<uint16_t>(wide[i])));
        text += hex;
    }
    return text;
}

std::string Convert(DWORD flags, const char* text, int bytes) {
    WCHAR wide[64] = {};
    SetLastError(ERROR_SUCCESS);
    const int count = MultiByteToWideChar(932, flags, text, bytes, wide, 64);
    const std::string error = LastError();
    return "n=" + std::to_string(count) + " [" + Units(wide, count) + "] " + error;
}

// A sum over the units that a run of characters gives, which differs when
// any one unit does.
std::string Digest(const std::string& bytes) {
    WCHAR wide[1024] = {};
    const int count =
        MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 1024);
    uint32_t sum = 2166136261u;
    int defaults = 0;
    for (int i = 0; i < count; ++i) {
        sum = (sum ^ static_cast<uint16_t>(wide[i])) * 16777619u;
        defaults += static_cast<uint16_t>(wide[i]) == 0x30FB ? 1 : 0;
    }
    return "n=" + std::to_string(count) + " sum=" + Hex(sum) +
           " default=" + std::to_string(defaults);
}

bool IsLeadByte(int byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

} // namespace

void RunCp932() {
    for (const WideCase& c : WideCases) {
        Print("cp932", c.name, Convert(0, c.text, c.bytes));
        Print("cp932", std::string(c.name) + "-strict",
              Convert(MB_ERR_INVALID_CHARS, c.text, c.bytes));
    }
    WCHAR wide[8];
    SetLastError(ERROR_SUCCESS);
    const int fits = MultiByteToWideChar(932, 0, "abc", 3, wide, 2);
    Print("cp932", "buffer-too-small", "n=" + std::to_string(fits) + " " + LastError());
    Print("cp932", "size-only",
          "n=" + std::to_string(MultiByteToWideChar(932, 0, "表示", -1, nullptr, 0)));

    std::string singles;
    for (int byte = 1; byte < 0x100; ++byte) {
        if (!IsLeadByte(byte)) {
            singles += static_cast<char>(byte);
        }
    }
    Print("cp932", "single-bytes", Digest(singles));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(lead)) {
            continue;
        }
        std::string pairs;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
        }
        Print("cp932", "lead-" + Hex(static_cast<unsigned long>(lead)), Digest(pairs));
    }
    PrintSteps("cp932", [](const char* text) -> const char* { return CharNextExA(932, text, 0); });
}

} // namespace conformance
