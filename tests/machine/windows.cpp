// The top-level window list.
//
// FindWindowA and FindWindowW compare class and title without regard to
// case, as Windows does; a null class or title matches any, and the class
// atom 0x8002 is the dialog class "#32770". The most recently added window
// is found first, as the top of the Z order.
//
// The system holds every title as UTF-16: an ANSI window's as it read the
// bytes in the ANSI code page, a Unicode window's as given. FindWindowA reads
// the title it searches for in the ANSI code page, FindWindowW takes it as
// given. The machine keeps titles as code page 932 bytes, so the two meet
// where both were read the same way, where the ANSI code page is 932, or
// where the title is ASCII (machine.ansiCodePage).
#include "platform/posix/layer.h"
#include "tests/machine/machine.h"

namespace {

constexpr uintptr_t DialogClassAtom = 0x8002;

bool ClassMatches(const std::string* className, uintptr_t atom, const std::string& windowClass) {
    if (className == nullptr) {
        return atom == 0 || (atom == DialogClassAtom && windowClass == "#32770");
    }
    return layer::EqualsNoCase(*className, windowClass);
}

bool IsAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The search for className (or the atom) and title (null: any), read as a
// wide search or an ANSI one.
HWND Find(const std::string* className, uintptr_t atom, const std::string* title, bool wide) {
    const auto& machine = machine::TheMachine();
    const auto& windows = machine.windows;
    for (size_t i = windows.size(); i-- > 0;) {
        const machine::Window& window = windows[i];
        if (window.closed || !ClassMatches(className, atom, window.className)) {
            continue;
        }
        if (title == nullptr ||
            (layer::EqualsNoCase(*title, window.title) &&
             (window.unicode == wide || machine.ansiCodePage == 932 || IsAscii(window.title)))) {
            return reinterpret_cast<HWND>(i + 1);
        }
    }
    return nullptr;
}

} // namespace

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    if (layer::InjectedFailure("FindWindowA", windowName)) {
        return nullptr;
    }
    const bool atom = className != nullptr && IS_INTRESOURCE(className);
    const std::string classText = className != nullptr && !atom ? className : "";
    const std::string title = windowName != nullptr ? windowName : "";
    return Find(className != nullptr && !atom ? &classText : nullptr,
                atom ? reinterpret_cast<uintptr_t>(className) : 0,
                windowName != nullptr ? &title : nullptr, false);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    const std::string title = layer::Cp932FromWide(windowName);
    if (layer::InjectedFailure("FindWindowW", windowName != nullptr ? title.c_str() : nullptr)) {
        return nullptr;
    }
    const bool atom = className != nullptr && IS_INTRESOURCE(className);
    const std::string classText =
        className != nullptr && !atom ? layer::Cp932FromWide(className) : "";
    return Find(className != nullptr && !atom ? &classText : nullptr,
                atom ? reinterpret_cast<uintptr_t>(className) : 0,
                windowName != nullptr ? &title : nullptr, true);
}

BOOL ShowWindow(HWND window, int command) {
    machine::Window* record = machine::TheMachine().FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool wasShown = record->shown;
    if (command == SW_SHOW) {
        record->shown = true;
    }
    return wasShown ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
    auto& machine = machine::TheMachine();
    machine::Window* record = machine.FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (machine::Window& other : machine.windows) {
        other.foreground = false;
    }
    record->foreground = true;
    return TRUE;
}
