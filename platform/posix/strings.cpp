// The ANSI string calls for code page 932, the layer's ANSI code page; the
// stepping and comparing are platform/cp932_chars.cpp's.
#include "platform/posix/layer.h"

#include <cstring>

namespace layer {

// Steps one character at a time with CharBytes, so a double-byte pair adds one to the count; empty
// text gives 0.
size_t CharCount(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += CharBytes(text, at)) {
        ++count;
    }
    return count;
}

bool EndsInBackslash(std::string_view text) {
    // last stays at text.size() for empty text, so the test below fails; otherwise the loop leaves
    // it at the start of the final character, so a trail byte 0x5C inside a pair is never taken
    // for a backslash.
    size_t last = text.size();
    for (size_t at = 0; at < text.size(); at += CharBytes(text, at)) {
        last = at;
    }
    return last < text.size() && CharBytes(text, last) == 1 && text[last] == '\\';
}

} // namespace layer

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    // A null destination or source copies nothing and returns null.
    if (destination == nullptr || source == nullptr) {
        return nullptr;
    }
    return std::strcpy(destination, source);
}

LPSTR lstrcatA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) {
        return nullptr;
    }
    return std::strcat(destination, source);
}

int lstrlenA(LPCSTR text) {
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (a == nullptr || b == nullptr) {
        // A null text sorts before any text, and two nulls compare equal.
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    return layer::CompareNoCase(a, b);
}

BOOL IsDBCSLeadByte(BYTE byte) {
    return layer::IsLead(byte) ? TRUE : FALSE;
}

LPSTR CharNextA(LPCSTR text) {
    // At the terminating NUL the pointer stays put.
    if (*text == '\0') {
        return const_cast<LPSTR>(text);
    }
    // A lead byte followed by NUL steps only one byte, so the NUL is not skipped.
    const bool pair = layer::IsLead(static_cast<unsigned char>(text[0])) && text[1] != '\0';
    return const_cast<LPSTR>(text + (pair ? 2 : 1));
}

LPSTR CharNextExA(WORD codePage, LPCSTR text, DWORD /*flags*/) {
    if (codePage == 932) {
        return CharNextA(text);
    }
    // Every other code page steps one byte per character.
    return const_cast<LPSTR>(*text == '\0' ? text : text + 1);
}

// Walks forward from start and stops at the last character that begins before at, so a pair is
// never split; returns start itself when at is not past it or start is empty.
LPSTR CharPrevA(LPCSTR start, LPCSTR at) {
    while (*start != '\0' && start < at) {
        LPCSTR next = CharNextA(start);
        if (next >= at) {
            break;
        }
        start = next;
    }
    return const_cast<LPSTR>(start);
}
