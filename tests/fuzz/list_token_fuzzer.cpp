// NextListToken on fuzzed list values in buffers of fuzzed size. The first
// two bytes give the buffer's size (1 to 1200), the rest is the value: it is
// stored as the profile reader stores it, cut to size - 1 bytes and ended at
// its first NUL, with every byte after it zero up to the end of the buffer
// (exactly sized heap blocks, so that any read or write outside is caught).
// Each call is checked against the token rules: blanks skipped, a one-byte
// disc prefix, the token up to the next delimiter (cut at 259 bytes, never
// inside a double-byte character), the delimiter consumed, the value left
// unchanged, and the end of the list final.
#include "settings/profile.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Delimiter(char c) {
    return c == '\0' || c == '\n' || c == '\r' || c == ',';
}

// The token stored for the text from start up to its delimiter: all of it
// when it fits a PathBuffer, else its whole characters that fit.
std::string ExpectedToken(const char* start, const char* delimiter) {
    const char* end = start;
    while (end < delimiter) {
        const int width = !Delimiter(end[1]) && IsDBCSLeadByte(static_cast<BYTE>(end[0])) ? 2 : 1;
        if (end + width - start > PathBufferSize - 1) {
            break;
        }
        end += width;
    }
    return std::string(start, end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t bufferSize = 1 + (data[0] | data[1] << 8) % 1200;
    std::vector<char> buffer(bufferSize, 0);
    for (size_t i = 0; i + 2 < size && i + 1 < bufferSize && data[i + 2] != 0; ++i) {
        buffer[i] = static_cast<char>(data[i + 2]);
    }
    const std::vector<char> original = buffer;
    std::vector<char> token(PathBufferSize);

    char* cursor = buffer.data();
    DiscIndex = 0;
    for (size_t calls = 0;; ++calls) {
        fuzz::Require(calls <= bufferSize, "every list ends");
        const char* start = cursor;
        while (*start == ' ') {
            ++start;
        }
        int32_t disc = DiscIndex;
        const bool end = Delimiter(*start);
        if (!end && start[1] == ':') {
            disc = start[0] >= '0' && start[0] <= '9' ? start[0] - '0' : 0;
            start += 2;
        }
        const char* delimiter = start;
        while (!Delimiter(*delimiter)) {
            ++delimiter;
        }

        const int stored = NextListToken(token.data(), cursor);
        fuzz::Require(buffer == original, "the value is unchanged after each call");
        fuzz::Require(cursor >= buffer.data() && cursor < buffer.data() + bufferSize,
                      "the cursor stays within the value's buffer");
        fuzz::Require(DiscIndex == disc, "DiscIndex is the latest prefix's digit");
        if (end) {
            fuzz::Require(stored == 0, "the end of the list stores no token");
            fuzz::Require(cursor == start, "at the end the cursor stays on the delimiter");
            char* again = cursor;
            fuzz::Require(NextListToken(token.data(), again) == 0 && again == cursor,
                          "the end of the list is final");
            break;
        }
        fuzz::Require(stored == 1, "a token is stored before the end");
        fuzz::Require(std::memchr(token.data(), 0, PathBufferSize) != nullptr &&
                          ExpectedToken(start, delimiter) == token.data(),
                      "the token is the text up to its delimiter, cut at whole characters");
        fuzz::Require(cursor == (*delimiter == '\0' ? delimiter : delimiter + 1),
                      "the delimiter is consumed, the value's NUL is not");
    }
    return 0;
}
