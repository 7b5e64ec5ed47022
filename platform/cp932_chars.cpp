// Code page 932 characters (cp932_chars.h).
//
// CompareNoCase folds the case of single-byte letters and of the
// double-byte full-width Latin, Greek and Cyrillic letters, as lstrcmpiA
// does in code page 932; it steps over double-byte pairs, so a trail byte
// that equals a letter is compared as it is. Its order follows the
// platform's for ASCII text: end of text first, then symbols, digits,
// letters (without regard to case); characters beyond ASCII come last, by
// their codes.
#include "platform/cp932_chars.h"

#include <cstdint>

namespace cp932 {
namespace {

unsigned char Lower(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// The small letter of a double-byte capital (code page 932 codes): Latin
// Ａ-Ｚ 0x8260-0x8279, Greek Α-Ω 0x839F-0x83B6, Cyrillic А-Я 0x8440-0x8460,
// whose small letters leave out 0x847F.
uint32_t LowerDoubleByte(uint32_t code) {
    if (code >= 0x8260 && code <= 0x8279) {
        return code + 0x21;
    }
    if (code >= 0x839F && code <= 0x83B6) {
        return code + 0x20;
    }
    if (code >= 0x8440 && code <= 0x8460) {
        const uint32_t small = code + 0x30;
        return small >= 0x847F ? small + 1 : small;
    }
    return code;
}

bool IsLetter(unsigned char byte) {
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

// Sort weight of the character at text[at] (beyond the end: 0).
uint32_t Weight(std::string_view text, size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (CharBytes(text, at) == 2) {
        return 0x50000u | LowerDoubleByte((static_cast<uint32_t>(byte) << 8) |
                                          static_cast<unsigned char>(text[at + 1]));
    }
    if (IsLetter(byte)) {
        return 0x30000u | Lower(byte);
    }
    if (byte >= '0' && byte <= '9') {
        return 0x20000u | byte;
    }
    if (byte < 0x80) {
        return 0x10000u | byte;
    }
    return 0x40000u | byte;
}

} // namespace

bool IsLead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

size_t CharBytes(std::string_view text, size_t at) {
    return IsLead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const uint32_t left = Weight(a, i);
        const uint32_t right = Weight(b, j);
        if (left != right) {
            return left < right ? -1 : 1;
        }
        // Equal weights are not 0 here, so both positions lie within their texts.
        i += CharBytes(a, i);
        j += CharBytes(b, j);
    }
    return 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) == 0;
}

} // namespace cp932
