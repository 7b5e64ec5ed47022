// The display form of code page 932 text, over the platform's converter.
#include "platform/cp932.h"

#include <cstdio>

namespace cp932 {

// Tries the whole text at once first; only if that fails does it go character by character, so one
// bad pair costs just its own bytes and not the text around it.
std::string ToUtf8Lossy(std::string_view sjis) {
    if (auto whole = ToUtf8(sjis)) {
        return *whole;
    }
    std::string out;
    size_t i = 0;
    while (i < sjis.size()) {
        const auto lead = static_cast<unsigned char>(sjis[i]);
        // A lead byte at the very end has no partner, so it is tried alone and, if it fails, shown
        // as one escape.
        const bool pair = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) &&
                          i + 1 < sjis.size();
        const size_t length = pair ? 2 : 1;
        if (auto piece = ToUtf8(sjis.substr(i, length))) {
            out += *piece;
        } else {
            // A failing pair escapes both of its bytes.
            for (size_t k = 0; k < length; ++k) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(sjis[i + k]));
                out += hex;
            }
        }
        i += length;
    }
    return out;
}

} // namespace cp932
