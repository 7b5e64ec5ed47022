/*
 * Formats fa2's messages. Every printer ends in PrintProblem, which writes one stderr line with
 * the file name and message made displayable. Two small helpers format counts and hex values for
 * message text.
 */
#include "tools/fa2/diagnostics.h"

#include "tools/fa2/shown_text.h"

#include <cstdio>
#include <iostream>

void PrintProblem(const std::string& file, const std::string& message) {
    std::cerr << "fa2: " << ShownName(file) << ": " << ShownText(message) << '\n';
}

void PrintWarning(const std::string& file, const std::string& message) {
    PrintProblem(file, "warning: " + message);
}

void PrintMemberProblem(const std::string& file, const std::string& memberName,
                        const std::string& message) {
    PrintProblem(file, "member " + memberName + ": " + message);
}

std::string ByteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string HexNumber(uint32_t value, int digits) {
    char text[16];
    // The "0x" prefix plus up to eight hex digits and the terminator fit in the 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}
