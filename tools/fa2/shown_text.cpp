/*
 * Checks UTF-8 and renders arbitrary bytes as printable UTF-8. Utf8SequenceLength judges one
 * position: the length of a well-formed sequence there, or 0. IsUtf8 walks the whole string with
 * it. Shown also walks the string, copying valid sequences whole and escaping each other byte as
 * \xNN one byte at a time, so that decoding resumes at the very next byte.
 */
#include "tools/fa2/shown_text.h"

#include <cstdio>

size_t Utf8SequenceLength(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    // ASCII is one byte; lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF reach the final else and give 0.
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    // The range the second byte must lie in excludes overlong forms,
    // surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // For example, E0 80 80 is an overlong form of U+0000: its second byte 0x80 is below 0xA0,
        // so it is refused.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size check comes first, so a sequence cut off at the end is refused without reading past
    // the data.
    if (bytes.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

std::string Shown(std::string_view bytes, bool escapeControls) {
    std::string out;
    out.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const size_t length = Utf8SequenceLength(bytes, at);
        // With escapeControls, a one-byte control such as a line feed comes out as \x0A even
        // though it is valid UTF-8.
        if (length == 0 || (escapeControls && (byte < 0x20 || byte == 0x7F))) {
            AppendEscaped(out, byte);
            ++at;
            continue;
        }
        out.append(bytes.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace

bool IsUtf8(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string ShownText(std::string_view bytes) {
    return Shown(bytes, false);
}

std::string ShownName(std::string_view bytes) {
    return Shown(bytes, true);
}
