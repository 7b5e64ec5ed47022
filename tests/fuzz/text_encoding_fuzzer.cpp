// The encoding of a profile file told from fuzzed bytes (DetectTextEncoding),
// held to what each encoding promises, with the host's converter (iconv) as
// the independent reading:
// - ASCII without NUL is Shift-JIS; so is Shift-JIS whose first byte outside
//   ASCII is a lead byte 81-9F (kana, symbols, level-1 kanji), which no
//   UTF-8 character starts with.
// - A file told as another encoding has what tells it: UTF-8 is valid UTF-8
//   with a byte outside ASCII, a byte order mark starts the file, UTF-16
//   without one holds a NUL byte.
// - Text that code page 932 converts, with no NUL: as UTF-16 with a byte
//   order mark it is told with its byte order; without the mark, when it has
//   an ASCII character, as UTF-16; with the UTF-8 mark as that; as UTF-8,
//   when its first character outside ASCII takes three bytes, as UTF-8.
#include "tests/fuzz/fuzz_support.h"
#include "tools/fa2/lint/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
    iconv_t converter = iconv_open(to, from);
    fuzz::Require(converter != reinterpret_cast<iconv_t>(-1), "iconv knows the encodings");
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* at = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &in, &inLeft, &at, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

bool HoldsNul(std::string_view bytes) {
    return bytes.find('\0') != std::string_view::npos;
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

bool IsUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be ||
           encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom;
}

// The first byte outside ASCII, or none.
std::optional<uint8_t> FirstNonAscii(std::string_view bytes) {
    const auto at = std::find_if(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    return at == bytes.end() ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(*at));
}

// Whatever the bytes, what they are told as has its reason.
void CheckAnyBytes(std::string_view bytes) {
    const TextEncoding told = DetectTextEncoding(bytes);
    if (!HoldsNul(bytes) && IsAscii(bytes)) {
        fuzz::Require(told == TextEncoding::ShiftJis, "ASCII without NUL is Shift-JIS");
    }
    const std::optional<uint8_t> first = FirstNonAscii(bytes);
    if (!HoldsNul(bytes) && first && *first >= 0x81 && *first <= 0x9F) {
        fuzz::Require(told == TextEncoding::ShiftJis,
                      "text whose first byte outside ASCII is 81-9F is Shift-JIS");
    }
    switch (told) {
    case TextEncoding::ShiftJis:
        break;
    case TextEncoding::Utf8:
        fuzz::Require(Convert("UTF-32LE", "UTF-8", bytes).has_value() && first,
                      "a file told as UTF-8 is valid UTF-8 with a byte outside ASCII");
        fuzz::Require(!StartsWith(bytes, "\xEF\xBB\xBF"), "UTF-8 with a mark is told as that");
        break;
    case TextEncoding::Utf8Bom:
        fuzz::Require(StartsWith(bytes, "\xEF\xBB\xBF"), "UTF-8 with a mark starts with it");
        break;
    case TextEncoding::Utf16LeBom:
        fuzz::Require(StartsWith(bytes, "\xFF\xFE"), "UTF-16 LE with a mark starts with FF FE");
        break;
    case TextEncoding::Utf16BeBom:
        fuzz::Require(StartsWith(bytes, "\xFE\xFF"), "UTF-16 BE with a mark starts with FE FF");
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        fuzz::Require(HoldsNul(bytes) && bytes.size() % 2 == 0,
                      "UTF-16 without a mark has an even length and a NUL byte");
        break;
    }
}

// Text that code page 932 converts, saved in each other encoding.
void CheckShiftJisText(std::string_view sjis) {
    if (HoldsNul(sjis)) {
        return;
    }
    const std::optional<std::string> utf8 = Convert("UTF-8", "CP932", sjis);
    if (!utf8) {
        return;
    }
    const std::optional<std::string> little = Convert("UTF-16LE", "UTF-8", *utf8);
    const std::optional<std::string> big = Convert("UTF-16BE", "UTF-8", *utf8);
    fuzz::Require(little && big, "what code page 932 converts, UTF-16 holds");
    if (!sjis.empty()) {
        fuzz::Require(DetectTextEncoding("\xFF\xFE" + *little) == TextEncoding::Utf16LeBom,
                      "UTF-16 LE with its mark is told");
        fuzz::Require(DetectTextEncoding("\xFE\xFF" + *big) == TextEncoding::Utf16BeBom,
                      "UTF-16 BE with its mark is told");
        fuzz::Require(DetectTextEncoding("\xEF\xBB\xBF" + *utf8) == TextEncoding::Utf8Bom,
                      "UTF-8 with its mark is told");
    }
    if (std::any_of(utf8->begin(), utf8->end(),
                    [](char c) { return c != 0 && static_cast<uint8_t>(c) < 0x80; })) {
        fuzz::Require(IsUtf16(DetectTextEncoding(*little)) && IsUtf16(DetectTextEncoding(*big)),
                      "UTF-16 without a mark, of a text with an ASCII character, is told");
    }
    const std::optional<uint8_t> first = FirstNonAscii(*utf8);
    if (first && *first >= 0xE0 && !StartsWith(*utf8, "\xEF\xBB\xBF")) {
        fuzz::Require(DetectTextEncoding(*utf8) == TextEncoding::Utf8,
                      "UTF-8 whose first character outside ASCII takes three bytes is told");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckAnyBytes(bytes);
    CheckShiftJisText(bytes);
    return 0;
}
