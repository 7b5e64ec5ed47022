// Code page 932 against UTF-8 through the system's converters: Shift-JIS to
// UTF-16 to UTF-8 and back, refusing what does not convert exactly.
#include "platform/cp932.h"

#include <windows.h>

namespace cp932 {
namespace {

constexpr UINT ShiftJis = 932;

std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
    return wide;
}

std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    // UTF-8 takes neither flag; code page 932 reports a character it lacks
    // through usedDefault (and never maps one to a look-alike).
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                            nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(),
                        length, nullptr, usedDefaultOut);
    if (usedDefault) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> Convert(UINT to, UINT from, std::string_view text) {
    const std::optional<std::wstring> wide = ToWide(from, text);
    if (!wide) {
        return std::nullopt;
    }
    return FromWide(to, *wide);
}

} // namespace

std::optional<std::string> FromUtf8(std::string_view utf8) {
    return Convert(ShiftJis, CP_UTF8, utf8);
}

std::optional<std::string> ToUtf8(std::string_view sjis) {
    return Convert(CP_UTF8, ShiftJis, sjis);
}

} // namespace cp932
