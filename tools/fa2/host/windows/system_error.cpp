/*
 * Turns a Windows error code into English UTF-8 text from the system's message table, with
 * trailing line breaks, spaces and full stops removed. For example, a message ending ".\r\n" loses
 * all three. When the system has no message for the code, the text is "error " followed by the
 * number.
 */
#include "tools/fa2/host/windows/system_error.h"

std::string SystemErrorText(DWORD error) {
    wchar_t* wide = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, hence the cast of the
    // pointer's address and the LocalFree below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string text;
    if (length != 0 && wide != nullptr) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                             nullptr, nullptr);
        text.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr,
                            nullptr);
    }
    if (wide != nullptr) {
        LocalFree(wide);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "error " + std::to_string(error);
    }
    return text;
}
