/*
 * Runs parsed scenario steps against copies of a program that it starts, keeping their process
 * handles in copies_ along with a window it can open for the program to find and snapshots of
 * folders. Run calls Execute for each step. A check that fails throws StepFailure through Fail or
 * Require, and Run catches it, prints the line, describes what is on screen and saves a shot of
 * every dialog. Checks that wait poll through WaitFor, which dispatches this thread's messages
 * between polls so that windows owned here keep answering. Commands that Execute does not match
 * are passed to ExecuteFault.
 */
#include "tests/e2e/session.h"

#include "tests/e2e/screenshot.h"
#include "tests/e2e/ui.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

// The pattern is appended to the folder after a backslash, and visit is called for each match
// until it returns false or no entry remains. A folder that cannot be searched, or has no match,
// produces no call. Entries come in the order the find calls return them.
void VisitEntries(const std::wstring& folder, const wchar_t* pattern,
                  const std::function<bool(const WIN32_FIND_DATAW&)>& visit) {
    std::wstring search = folder;
    if (!search.empty() && search.back() != L'\\')
        search += L'\\';
    search += pattern;
    WIN32_FIND_DATAW found;
    HANDLE handle = FindFirstFileW(search.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // visit runs before FindNextFileW, so the first match is visited, and a false return stops
    // without reading further.
    while (visit(found) && FindNextFileW(handle, &found)) {
    }
    FindClose(handle);
}

// Collects every name matched by "*", folders included; a missing folder gives an empty set.
std::set<std::wstring> FolderEntries(const std::wstring& folder) {
    std::set<std::wstring> names;
    VisitEntries(folder, L"*", [&](const WIN32_FIND_DATAW& found) {
        names.insert(found.cFileName);
        return true;
    });
    return names;
}

namespace {

// Thrown by Fail and by the helpers below, and caught only in Run, which turns it into the FAIL
// report for the step.
struct StepFailure {
    std::wstring what;
};

constexpr DWORD SettleMs = 300; // lets a new page or box finish painting

// Each CR is shown as {CR}, the scenario's own marker, so a message shows the text as a scenario
// would write it.
std::wstring Quoted(const std::wstring& text) {
    std::wstring shown;
    for (wchar_t c : text)
        shown += c == L'\r' ? std::wstring(L"{CR}") : std::wstring(1, c);
    return L"\"" + shown + L"\"";
}

// Maps the scenario's button names to control IDs, with 4 standing for back; an unknown name fails
// the step.
int ButtonId(const std::wstring& name) {
    if (name == L"next" || name == L"ok")
        return IDOK;
    if (name == L"abort" || name == L"cancel")
        return IDCANCEL;
    if (name == L"back")
        return 4;
    throw StepFailure{L"unknown button " + name};
}

bool OnOff(const std::wstring& word) {
    if (word == L"on")
        return true;
    if (word == L"off")
        return false;
    throw StepFailure{L"expected on or off, got " + word};
}

// The file is read as raw bytes with no text translation, so expect-same compares exact contents.
std::string ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        throw StepFailure{L"cannot read " + path};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FILETIME WriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        throw StepFailure{path + L" does not exist"};
    return data.ftLastWriteTime;
}

// Formats the time in UTC to the second. A remainder below one second is appended as a count of
// 100 ns ticks followed by "00ns", e.g. 12345 ticks gives " (+1234500ns)". A time on a whole
// second gets no suffix, so expect-time can compare it against a plain ISO time.
std::wstring FormatTime(const FILETIME& time) {
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&time, &utc);
    wchar_t text[64];
    swprintf(text, 64, L"%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth, utc.wDay,
             utc.wHour, utc.wMinute, utc.wSecond);
    ULONGLONG ticks = (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks % 10000000)
        return std::wstring(text) + L" (+" + std::to_wstring(ticks % 10000000) + L"00ns)";
    return text;
}

// Snapshot of the folder that GetTempPathW reports, as compared by temp-snapshot and
// expect-temp-clean.
std::set<std::wstring> TempEntries() {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    return FolderEntries(folder);
}

// The game window has no behaviour of its own; every message goes to the default ANSI handler.
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

} // namespace

Session::Session(std::wstring program, std::wstring shots)
    : program_(std::move(program)), shots_(std::move(shots)) {}

// A copy that is still running is ended with exit code 255 before its handles are closed.
Session::~Session() {
    for (Copy& copy : copies_) {
        if (WaitForSingleObject(copy.process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(copy.process.hProcess, 255);
        CloseHandle(copy.process.hProcess);
        CloseHandle(copy.process.hThread);
    }
    if (gameWindow_)
        DestroyWindow(gameWindow_);
}

// Stops at the first failing step. Before reporting success it also requires every copy to have
// exited, so a scenario has to end with each program closed.
bool Session::Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        try {
            Execute(step.words);
        } catch (const StepFailure& failure) {
            std::string where =
                "line " + std::to_string(step.line) + " (" + ToUtf8(step.words[0]) + "): ";
            std::printf("FAIL %s%s\n", where.c_str(), ToUtf8(failure.what).c_str());
            std::printf("     on screen: %s\n", ToUtf8(DescribeScreen()).c_str());
            // The dialogs of all copies are gathered into one list first, then a shot of each is
            // saved under the name failure.
            for (HWND dialog : [&] {
                     std::vector<HWND> all;
                     for (Copy& copy : copies_)
                         for (HWND d : DialogWindows(copy.process.dwProcessId))
                             all.push_back(d);
                     return all;
                 }())
                Shot(dialog, L"failure");
            return false;
        }
    }
    for (size_t i = 0; i < copies_.size(); ++i) {
        if (WaitForSingleObject(copies_[i].process.hProcess, 0) == WAIT_TIMEOUT) {
            std::printf("FAIL copy %zu is still running at the end: %s\n", i + 1,
                        ToUtf8(DescribeScreen()).c_str());
            return false;
        }
    }
    return true;
}

// count includes the command word, so Require(words, 2) means one argument; the message gives both
// counts without it.
void Session::Require(const std::vector<std::wstring>& words, size_t count) const {
    if (words.size() != count)
        throw StepFailure{L"takes " + std::to_wstring(count - 1) + L" argument(s), got " +
                          std::to_wstring(words.size() - 1)};
}

void Session::Fail(const std::wstring& what) const {
    throw StepFailure{what};
}

// Dispatches this thread's messages until ms have passed, waiting at most 50 ms at a time for new
// input.
void Session::Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        DWORD now = GetTickCount();
        // The signed difference keeps the deadline test right when GetTickCount wraps around.
        if (int(end - now) <= 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(end - now, 50), QS_ALLINPUT);
    }
}

// Returns true as soon as check holds. check is always called at least once, even with a zero
// timeout, and between polls messages are pumped for 50 ms.
template <typename Check> bool Session::WaitFor(Check check, DWORD timeoutMs) {
    DWORD end = GetTickCount() + timeoutMs;
    for (;;) {
        if (check())
            return true;
        if (int(end - GetTickCount()) <= 0)
            return false;
        Pump(50);
    }
}

// Copies are numbered from 1 in the order they started. wcstoul gives 0 for a non-number, which
// falls below the lower bound and fails the step.
Session::Copy& Session::CopyNumber(const std::wstring& word) {
    size_t number = std::wcstoul(word.c_str(), nullptr, 10);
    if (number < 1 || number > copies_.size())
        Fail(L"no copy " + word + L" was started");
    return copies_[number - 1];
}

// Returns the first dialog that IsWizard accepts, looking through the copies in start order; Box
// below returns the first one it rejects. With several such dialogs open, the choice follows the
// order DialogWindows gives.
HWND Session::Wizard() {
    for (Copy& copy : copies_)
        for (HWND dialog : DialogWindows(copy.process.dwProcessId))
            if (IsWizard(dialog))
                return dialog;
    return nullptr;
}

HWND Session::Box() {
    for (Copy& copy : copies_)
        for (HWND dialog : DialogWindows(copy.process.dwProcessId))
            if (!IsWizard(dialog))
                return dialog;
    return nullptr;
}

// Waits for a wizard to appear. The handle returned is null when the wizard has no control with
// that ID, and Press then fails with no such button.
HWND Session::WizardButton(const std::wstring& name) {
    if (!WaitFor([&] { return Wizard() != nullptr; }))
        Fail(L"no wizard is open");
    HWND wizard = Wizard();
    return GetDlgItem(wizard, ButtonId(name));
}

// Each copy appears as [copy N: ...], listing its dialogs while its exit code is STILL_ACTIVE; an
// empty session reads nothing started.
std::wstring Session::DescribeScreen() {
    std::wstring screen;
    for (size_t i = 0; i < copies_.size(); ++i) {
        DWORD code = 0;
        GetExitCodeProcess(copies_[i].process.hProcess, &code);
        screen += L"[copy " + std::to_wstring(i + 1) + L": ";
        if (code == STILL_ACTIVE) {
            auto dialogs = DialogWindows(copies_[i].process.dwProcessId);
            screen += dialogs.empty() ? L"running, no dialog" : L"running";
            for (HWND dialog : dialogs)
                screen += L"; " + DescribeDialog(dialog);
        } else {
            screen += L"exited with " + std::to_wstring(code);
        }
        screen += L"] ";
    }
    return screen.empty() ? L"nothing started" : screen;
}

// Shots are numbered in order across the whole session, e.g. 01-page.bmp then 02-box.bmp, in the
// shots folder.
void Session::Shot(HWND window, const std::wstring& what) {
    wchar_t name[32];
    swprintf(name, 32, L"%02d-", ++shotNumber_);
    SaveWindowShot(window, shots_ + L"\\" + name + what + L".bmp");
}

// The program runs in its own folder, the part of program_ before the last backslash, and its
// command line is just its quoted path.
void Session::Start() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Copy copy;
    std::wstring commandLine = L"\"" + program_ + L"\"";
    std::wstring folder = program_.substr(0, program_.find_last_of(L'\\'));
    if (!CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &copy.process))
        Fail(L"cannot start " + program_ + L": error " + std::to_wstring(GetLastError()));
    // A copy is kept only after a successful start, so copy numbers match the starts that worked.
    copies_.push_back(copy);
}

// A page is recognised by the text of control 1001 in the wizard. Once it matches, the settle
// pause lets painting finish before the shot.
void Session::ExpectPage(const std::wstring& text, DWORD timeoutMs) {
    bool seen = WaitFor(
        [&] {
            HWND wizard = Wizard();
            return wizard && WindowText(GetDlgItem(wizard, 1001)) == text;
        },
        timeoutMs);
    if (!seen)
        Fail(L"expected the page " + Quoted(text));
    Pump(SettleMs);
    Shot(Wizard(), L"page");
}

// states holds the command word first, then back, next and abort as on or off; an invalid word
// fails the step before any wait.
void Session::ExpectButtons(const std::vector<std::wstring>& states) {
    bool back = OnOff(states[1]), next = OnOff(states[2]), abort = OnOff(states[3]);
    bool seen = WaitFor([&] {
        HWND wizard = Wizard();
        if (!wizard)
            return false;
        WizardView view = ReadWizard(wizard);
        return view.back.enabled == back && view.next.enabled == next &&
               view.abort.enabled == abort;
    });
    if (!seen)
        Fail(L"expected back " + states[1] + L", next " + states[2] + L", abort " + states[3]);
}

// words holds the command, TEXT, CAPTION, icon or noicon, ok or okcancel, and owned or unowned.
void Session::ExpectBox(const std::vector<std::wstring>& words) {
    if (words.size() != 6)
        Fail(L"takes TEXT CAPTION icon|noicon ok|okcancel owned|unowned");
    if (!WaitFor([&] { return Box() != nullptr; }))
        Fail(L"expected the box " + Quoted(words[1]));
    Pump(SettleMs);
    HWND box = Box();
    BoxView view = ReadBox(box);
    Shot(box, L"box");
    // Kept for answer, which presses a button in this same box.
    lastBox_ = box;

    // Sorting makes the order of buttons in the box irrelevant; since IDOK is 1 and IDCANCEL is 2,
    // the sorted pair matches {IDOK, IDCANCEL}.
    std::vector<int> buttons = view.buttons;
    std::sort(buttons.begin(), buttons.end());
    std::vector<int> expectedButtons =
        words[4] == L"okcancel" ? std::vector<int>{IDOK, IDCANCEL} : std::vector<int>{IDOK};
    // owned means the owner is the wizard. unowned accepts only a box with no owner at all, so a
    // box owned by another window fails either way.
    bool owned = view.owner != nullptr && view.owner == Wizard();
    if (view.text != words[1] || view.caption != words[2] || view.icon != (words[3] == L"icon") ||
        buttons != expectedButtons || owned != (words[5] == L"owned") ||
        (!owned && view.owner != nullptr))
        Fail(L"expected the box " + Quoted(words[1]) + L" caption " + Quoted(words[2]) + L" " +
             words[3] + L" " + words[4] + L" " + words[5] + L", saw " + DescribeDialog(box) +
             (view.owner ? (owned ? L", owned by the wizard" : L", owned by another window")
                         : L", no owner"));
}

// Waits up to 3 s for the button to be enabled, then posts BM_CLICK so that this thread does not
// wait on the program's handler; the short pump lets the click take effect.
void Session::Press(HWND button) {
    if (!button)
        Fail(L"no such button");
    if (!WaitFor([&] { return IsWindowEnabled(button) != FALSE; }, 3000))
        Fail(L"the button " + Quoted(WindowText(button)) + L" is disabled");
    PostMessageW(button, BM_CLICK, 0, 0);
    Pump(100);
}

// The exit code is compared as an int, so -1 in the scenario matches 0xFFFFFFFF.
void Session::ExpectExit(int code, Copy& copy) {
    if (!WaitFor([&] { return WaitForSingleObject(copy.process.hProcess, 0) == WAIT_OBJECT_0; }))
        Fail(L"expected exit code " + std::to_wstring(code) + L", but the copy still runs");
    DWORD actual = 0;
    GetExitCodeProcess(copy.process.hProcess, &actual);
    if (int(actual) != code)
        Fail(L"expected exit code " + std::to_wstring(code) + L", got " + std::to_wstring(actual));
}

// The game is an ANSI program whose texts are code page 932: its window is
// made from the class's and the title's code page 932 bytes, which the system
// reads in its ANSI code page, as it reads the game's own.
void Session::OpenGameWindow(const std::wstring& className, const std::wstring& title) {
    // The class name and title are converted to bytes first and stay alive until CreateWindowA has
    // used them. A second game-window step with the same class name creates its window from the
    // class already registered.
    const std::string classBytes = ToCp932(className);
    const std::string titleBytes = ToCp932(title);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = GameWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = classBytes.c_str();
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&windowClass);
    gameWindow_ =
        CreateWindowA(classBytes.c_str(), titleBytes.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                      20, 320, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!gameWindow_)
        Fail(L"cannot open the game window");
    Pump(SettleMs);
}

// Dispatches on the first word, and each branch checks its word count before acting. A command not
// matched here goes to ExecuteFault, and the step is unknown only if that declines it too.
void Session::Execute(const std::vector<std::wstring>& words) {
    const std::wstring& command = words[0];
    if (command == L"start") {
        Require(words, 1);
        Start();
    } else if (command == L"expect-page") {
        // An optional wait in seconds, for a page that comes after a long
        // write (the benchmark's large updates); 15 by default.
        if (words.size() != 2 && words.size() != 3)
            Fail(L"takes TEXT [SECONDS]");
        // Seconds are turned into milliseconds, e.g. 120 gives 120000.
        ExpectPage(words[1], words.size() == 3 ? DWORD(std::stoul(words[2])) * 1000 : 15000);
    } else if (command == L"mark") {
        // The time at this step, for the benchmark to measure between marks.
        Require(words, 2);
        // The tick count, in milliseconds, is printed and flushed at once, so a reader of the
        // output sees it when the step runs.
        std::printf("mark %s %lu\n", ToUtf8(words[1]).c_str(), GetTickCount());
        std::fflush(stdout);
    } else if (command == L"expect-caption") {
        Require(words, 2);
        // The wizard's window text, its caption, must equal the argument exactly.
        if (!WaitFor([&] { return Wizard() && WindowText(Wizard()) == words[1]; }))
            Fail(L"expected the wizard's caption " + Quoted(words[1]));
    } else if (command == L"expect-buttons") {
        Require(words, 4);
        ExpectButtons(words);
    } else if (command == L"expect-label") {
        Require(words, 3);
        // On failure the label is read once more to show what was there.
        if (!WaitFor([&] { return WindowText(WizardButton(words[1])) == words[2]; }))
            Fail(L"expected the label " + Quoted(words[2]) + L" on " + words[1] + L", saw " +
                 Quoted(WindowText(WizardButton(words[1]))));
    } else if (command == L"expect-focus") {
        Require(words, 2);
        // ButtonId maps the name first, so expect-focus next waits for the control with IDOK to
        // hold the focus.
        if (!WaitFor([&] { return ReadWizard(Wizard()).focusId == ButtonId(words[1]); }))
            Fail(L"expected the focus on " + words[1] + L", it is on control " +
                 std::to_wstring(ReadWizard(Wizard()).focusId));
    } else if (command == L"expect-foreground") {
        Require(words, 1);
        if (!WaitFor([&] { return Wizard() && GetForegroundWindow() == Wizard(); }))
            Fail(L"expected the wizard in the foreground");
    } else if (command == L"press") {
        Require(words, 2);
        Press(WizardButton(words[1]));
    } else if (command == L"key") {
        Require(words, 2);
        HWND wizard = Wizard();
        if (!wizard)
            Fail(L"no wizard is open");
        // Any word other than escape is sent as Enter.
        WPARAM key = words[1] == L"escape" ? VK_ESCAPE : VK_RETURN;
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        // The keys go to the control that has the focus in the wizard's thread, as typed keys
        // would; when none does, they go to the wizard itself.
        GetGUIThreadInfo(GetWindowThreadProcessId(wizard, nullptr), &thread);
        HWND target = thread.hwndFocus ? thread.hwndFocus : wizard;
        PostMessageW(target, WM_KEYDOWN, key, 1);
        // The lParam gives a repeat count of 1 and, for key-up, the previous-state and transition
        // bits (0xC0000000), as a real key release carries.
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Pump(100);
    } else if (command == L"expect-box") {
        ExpectBox(words);
    } else if (command == L"answer") {
        Require(words, 2);
        // A box can be answered only after expect-box, and only while its window still exists.
        if (!lastBox_ || !IsWindow(lastBox_))
            Fail(L"no box to answer");
        Press(GetDlgItem(lastBox_, ButtonId(words[1])));
        HWND answered = lastBox_;
        // The box counts as closed once it is destroyed or hidden.
        if (!WaitFor([&] { return !IsWindow(answered) || !IsWindowVisible(answered); }))
            Fail(L"the box stays open after " + words[1]);
        // Cleared, so a second answer without a new expect-box fails.
        lastBox_ = nullptr;
    } else if (command == L"expect-exit") {
        if (words.size() != 2 && words.size() != 3)
            Fail(L"takes CODE [COPY]");
        if (copies_.empty())
            Fail(L"nothing was started");
        // Without a copy number the most recently started copy is checked.
        ExpectExit(std::stoi(words[1]), words.size() == 3 ? CopyNumber(words[2]) : copies_.back());
    } else if (command == L"expect-running") {
        Require(words, 2);
        Copy& copy = CopyNumber(words[1]);
        // The settle pause gives a copy that is about to end time to do so before the check.
        Pump(SettleMs);
        if (WaitForSingleObject(copy.process.hProcess, 0) != WAIT_TIMEOUT)
            Fail(L"copy " + words[1] + L" has ended");
    } else if (command == L"registry-clear") {
        Require(words, 2);
        // Deletes the key and its subkeys under HKEY_CURRENT_USER. The result is not checked, so
        // clearing a key that does not exist passes.
        RegDeleteTreeW(HKEY_CURRENT_USER, words[1].c_str());
    } else if (command == L"registry-sz" || command == L"registry-dword") {
        Require(words, 4);
        HKEY key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, words[1].c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            Fail(L"cannot create the key " + words[1]);
        LONG result;
        if (command == L"registry-sz") {
            // The size is in bytes and includes the terminating null: "abc" stores (3 + 1) * 2 = 8
            // bytes with the 2-byte wchar_t of Windows.
            result = RegSetValueExW(key, words[2].c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(words[3].c_str()),
                                    DWORD((words[3].size() + 1) * sizeof(wchar_t)));
        } else {
            // stol followed by a cast to DWORD, so -1 stores 0xFFFFFFFF.
            DWORD value = DWORD(std::stol(words[3]));
            result = RegSetValueExW(key, words[2].c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&value), sizeof value);
        }
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            Fail(L"cannot set " + words[2]);
    } else if (command == L"attributes") {
        Require(words, 3);
        // Any word other than readonly sets the attributes to normal.
        DWORD attributes =
            words[2] == L"readonly" ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
        if (!SetFileAttributesW(words[1].c_str(), attributes))
            Fail(L"cannot set the attributes of " + words[1]);
    } else if (command == L"game-window") {
        Require(words, 3);
        OpenGameWindow(words[1], words[2]);
    } else if (command == L"close-game-window") {
        Require(words, 1);
        // With no game window open, DestroyWindow gets null and fails, and this step does not
        // check that.
        DestroyWindow(gameWindow_);
        gameWindow_ = nullptr;
    } else if (command == L"expect-same") {
        Require(words, 3);
        // Both files are compared byte for byte, as read by ReadAll.
        if (ReadAll(words[1]) != ReadAll(words[2]))
            Fail(words[1] + L" differs from " + words[2]);
    } else if (command == L"expect-time") {
        Require(words, 3);
        std::wstring actual = FormatTime(WriteTime(words[1]));
        if (actual != words[2])
            Fail(L"expected " + words[1] + L" written at " + words[2] + L", it is " + actual);
    } else if (command == L"expect-same-time") {
        Require(words, 3);
        // The times are compared to 100 ns precision, while the failure message shows them
        // formatted.
        FILETIME a = WriteTime(words[1]), b = WriteTime(words[2]);
        if (CompareFileTime(&a, &b) != 0)
            Fail(words[1] + L" has the time " + FormatTime(a) + L", " + words[2] + L" has " +
                 FormatTime(b));
    } else if (command == L"expect-missing") {
        Require(words, 2);
        // Any failure to read the attributes counts as missing, including a path whose folder does
        // not exist.
        if (GetFileAttributesW(words[1].c_str()) != INVALID_FILE_ATTRIBUTES)
            Fail(words[1] + L" exists");
    } else if (command == L"temp-snapshot") {
        Require(words, 1);
        tempBefore_ = TempEntries();
    } else if (command == L"expect-temp-clean") {
        Require(words, 1);
        // Only new names fail, and the first one found is reported; a name removed since the
        // snapshot is not reported.
        for (const std::wstring& name : TempEntries())
            if (!tempBefore_.count(name))
                Fail(L"the temporary folder keeps " + name);
    } else if (ExecuteFault(words)) {
    } else if (command == L"wait") {
        Require(words, 2);
        // Pumps rather than sleeps, so windows owned by this thread, such as the game window, keep
        // answering messages.
        Pump(DWORD(std::stoul(words[1])));
    } else {
        Fail(L"unknown step");
    }
}
