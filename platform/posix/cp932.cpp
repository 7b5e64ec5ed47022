/*
 * Converts between code page 932 and UTF-8 through iconv. Each call opens and closes its own
 * converter. Input that does not convert, or that stops partway through a character, gives an
 * empty optional rather than part of a string.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace cp932 {
namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // Four bytes of output per input byte is enough for either direction: one or two code page 932
    // bytes become at most three UTF-8 bytes.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Flush any shift state (none for these encodings, but iconv wants it).
    if (rc != static_cast<size_t>(-1)) {
        rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    }
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    // Drops the unused tail, leaving only the bytes iconv wrote.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::optional<std::string> FromUtf8(std::string_view utf8) {
    return Convert("CP932", "UTF-8", utf8);
}

std::optional<std::string> ToUtf8(std::string_view sjis) {
    return Convert("UTF-8", "CP932", sjis);
}

} // namespace cp932
