/*
 * Runs a command in a newly allocated console and copies what that console shows into a UTF-8
 * file. The caller's own console is released first, so the child, started without new-console
 * flags, shares the new one. The screen buffer is enlarged before the child starts, and rows are
 * read only after it has exited, from the top down to the cursor row.
 */
#include "tests/e2e/console.h"

#include "tests/e2e/script.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

int RunInConsole(const std::wstring& output, const std::vector<std::wstring>& command) {
    FreeConsole();
    if (!AllocConsole())
        return -1;
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE || !SetConsoleScreenBufferSize(screen, COORD{400, 400}))
        return -1;
    std::wstring line;
    // Each word is wrapped in double quotes and the words are joined by blanks, e.g. {a.exe, x y}
    // becomes "a.exe" "x y".
    for (const std::wstring& word : command)
        line += (line.empty() ? L"\"" : L" \"") + word + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    std::ofstream out(std::filesystem::path(output), std::ios::binary);
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
        std::wstring row(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        // The row is cut to the count actually read before trailing blanks are dropped.
        row.resize(read);
        while (!row.empty() && row.back() == L' ')
            row.pop_back();
        out << ToUtf8(row) << '\n';
    }
    // A failed write to the output file turns the child's exit code into -1.
    return out ? int(code) : -1;
}
