// MultiByteToWideChar for code page 932, character by character as the
// platform converts: a lead byte takes the next byte as its trail whatever
// that is but NUL, and a pair without a character, or a lead byte at the end
// or before a NUL, gives the default character U+30FB; 0x80 stands for U+0080 and 0xA0, 0xFD-0xFF
// for U+F8F0-U+F8F3. With MB_ERR_INVALID_CHARS those (0x80 apart) fail the
// call with ERROR_NO_UNICODE_TRANSLATION.
//
// The layer's records of what was shown are code page 932 again
// (layer::Cp932FromWide).
#include "platform/cp932.h"
#include "platform/posix/layer.h"

#include <string>

namespace {

constexpr UINT ShiftJis = 932;
constexpr char16_t DefaultCharacter = 0x30FB;

// The UTF-16 unit of a code page 932 character (one or two bytes), or 0
// when it has none.
char16_t Unit(std::string_view character) {
    const std::optional<std::string> utf8 = cp932::ToUtf8(character);
    if (!utf8 || utf8->empty() || utf8->size() > 3) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8->data());
    switch (utf8->size()) {
    case 1:
        return bytes[0];
    case 2:
        return static_cast<char16_t>(((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F));
    default:
        return static_cast<char16_t>(((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) |
                                     (bytes[2] & 0x3F));
    }
}

// Appends the character at text[at] and returns its length in bytes; valid
// is cleared for a character that has no code.
size_t Decode(std::string_view text, size_t at, std::u16string& out, bool& valid) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        out += static_cast<char16_t>(byte);
        return 1;
    }
    if (layer::IsLead(byte)) {
        if (at + 1 >= text.size() || text[at + 1] == '\0') {
            out += DefaultCharacter;
            valid = false;
            return 1;
        }
        const char16_t unit = Unit(text.substr(at, 2));
        out += unit != 0 ? unit : DefaultCharacter;
        valid = valid && unit != 0;
        return 2;
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
        out += static_cast<char16_t>(0xFF61 + (byte - 0xA1));
        return 1;
    }
    if (byte == 0x80) {
        out += u'\u0080';
        return 1;
    }
    out += static_cast<char16_t>(byte == 0xA0 ? 0xF8F0 : 0xF8F1 + (byte - 0xFD));
    valid = false;
    return 1;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                        int count) {
    if (codePage != ShiftJis || text == nullptr || bytes == 0 || bytes < -1 || count < 0 ||
        (count > 0 && wide == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::string_view input =
        bytes == -1 ? std::string_view(text, std::char_traits<char>::length(text) + 1)
                    : std::string_view(text, static_cast<size_t>(bytes));
    std::u16string out;
    bool valid = true;
    for (size_t at = 0; at < input.size();) {
        at += Decode(input, at, out, valid);
    }
    if (!valid && (flags & MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (count == 0) {
        return static_cast<int>(out.size());
    }
    if (out.size() > static_cast<size_t>(count)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(wide, out.size());
    return static_cast<int>(out.size());
}

namespace layer {

std::string Cp932FromWide(LPCWSTR text) {
    std::string result;
    if (text == nullptr) {
        return result;
    }
    for (; *text != 0; ++text) {
        const char16_t unit = *text;
        std::string utf8;
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
        const std::optional<std::string> character = cp932::FromUtf8(utf8);
        result += character ? *character : "?";
    }
    return result;
}

} // namespace layer
