// Code page 932 characters, stepped and compared as the platform does in
// that code page, whatever the system's ANSI code page is: the program's
// texts are code page 932 everywhere, so its own readers of them (the
// profile reader, the posix layer's string calls) use these.
#pragma once

#include <cstddef>
#include <string_view>

namespace cp932 {

// 0x81-0x9F and 0xE0-0xFC.
bool IsLead(unsigned char byte);
// Bytes of the character that starts at text[at]: 2 for a lead byte followed
// by another byte, else 1.
size_t CharBytes(std::string_view text, size_t at);
// Compares without regard to the case of single-byte letters and of the
// double-byte Latin, Greek and Cyrillic capitals; trail bytes are never
// folded. Negative, 0 or positive, in the platform's order for ASCII text.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace cp932
