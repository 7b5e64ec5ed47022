// lstrcmpiA, IsDBCSLeadByte, CharNextA and CharPrevA in code page 932. The
// comparisons are the unit tests' table (tests/unit/platform/string_cases.h,
// the one source of those cases).
#include "tests/e2e/conformance/conformance.h"
#include "tests/unit/platform/string_cases.h"

#include <cstdio>
#include <cstring>

namespace conformance {
namespace {

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

struct StepCase {
    const char* name;
    const char* text;
    int at; // byte offset of the pointer stepped from
};

const StepCase StepCases[] = {
    {"single-bytes", "abc", 1},
    {"at-end", "abc", 3},
    {"double-byte", "\x83\x41\x83\x42", 0},
    {"double-byte-second", "\x83\x41\x83\x42", 2},
    {"backslash-trail",
     "\x95\x5c"
     "a",
     0},
    {"lead-at-end", "a\x83", 1},
    {"half-width-katakana", "\xb1\xb2", 0},
    {"mixed",
     "a\x83\x41"
     "b",
     1},
    {"inside-pair", "\x83\x41\x83\x42", 1},
};

// CharPrevA from the end of each text, and from a position after a pair.
struct PrevCase {
    const char* name;
    const char* text;
    int at;
};

const PrevCase PrevCases[] = {
    {"prev-single", "abc", 3},
    {"prev-double", "a\x83\x41", 3},
    {"prev-backslash-trail", "a\x95\x5c", 3},
    {"prev-at-start", "abc", 0},
    {"prev-after-first", "abc", 1},
    {"prev-trail-looks-lead", "\x83\x83\x83\x41", 4},
    {"prev-half-width", "\xb1\xb2", 2},
};

} // namespace

void PrintSteps(const char* family, const char* (*next)(const char*)) {
    for (const StepCase& c : StepCases) {
        Print(family, std::string("next-") + c.name,
              "next=" + std::to_string(next(c.text + c.at) - c.text));
    }
}

void RunStrings() {
    for (const CompareCase& c : CompareCases) {
        Print("strings", std::string("compare-") + c.name,
              "sign=" + std::to_string(Sign(lstrcmpiA(c.a, c.b))) +
                  " reverse=" + std::to_string(Sign(lstrcmpiA(c.b, c.a))));
    }
    // The lead bytes, as ranges.
    std::string ranges;
    for (int byte = 0; byte < 256;) {
        if (!IsDBCSLeadByte(static_cast<BYTE>(byte))) {
            ++byte;
            continue;
        }
        int last = byte;
        while (last + 1 < 256 && IsDBCSLeadByte(static_cast<BYTE>(last + 1))) {
            ++last;
        }
        char range[16];
        std::snprintf(range, sizeof range, "%s%02x-%02x", ranges.empty() ? "" : ",", byte, last);
        ranges += range;
        byte = last + 1;
    }
    Print("strings", "lead-bytes", ranges.empty() ? "<none>" : ranges);
    PrintSteps("strings", [](const char* text) -> const char* { return CharNextA(text); });
    for (const PrevCase& c : PrevCases) {
        const char* previous = CharPrevA(c.text, c.text + c.at);
        Print("strings", c.name, "prev=" + std::to_string(previous - c.text));
    }
}

} // namespace conformance
