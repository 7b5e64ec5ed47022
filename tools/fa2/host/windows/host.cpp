/*
 * Gives the tool on Windows its arguments, paths and shell commands in UTF-8, the folders beside
 * and above the executable where stubs may lie, a clock and shell-style name matching. Matching
 * walks pattern and name together, recursively. A run of '*' tries every split of the remaining
 * name, '?' takes any one character, '[...]' is a set parsed by MatchBracket, and '\\' makes the
 * next character literal. The whole name must be used up for a match.
 */
#include "tools/fa2/host/host.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <iostream>

namespace {

std::string Utf8FromWide(const wchar_t* wide) {
    // The first call asks for the length including the terminating null, so 1 means an empty
    // string and 0 means failure; both give an empty result.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    // Cuts off the null that WideCharToMultiByte wrote.
    text.resize(static_cast<size_t>(length - 1));
    return text;
}

// The bracket expression at pattern[at] ('[' already passed) against c:
// the index after its ']', or npos when it has none (then '[' is literal).
size_t MatchBracket(const std::string& pattern, size_t at, unsigned char c, bool& matched) {
    bool negated = false;
    // A leading '!' or '^' negates the whole set.
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    matched = false;
    bool first = true;
    // A ']' first in the set is a member, so "[]a]" matches ']' or 'a'.
    while (at < pattern.size() && (first || pattern[at] != ']')) {
        first = false;
        unsigned char low = static_cast<unsigned char>(pattern[at]);
        if (low == '\\' && at + 1 < pattern.size()) {
            low = static_cast<unsigned char>(pattern[++at]);
        }
        ++at;
        unsigned char high = low;
        // A '-' makes a range unless ']' follows it, in which case it is a literal member. For
        // example, "[a-c]" gives low 'a' and high 'c', while in "[a-]" the '-' is a member.
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            high = static_cast<unsigned char>(pattern[at + 1]);
            if (high == '\\' && at + 2 < pattern.size()) {
                high = static_cast<unsigned char>(pattern[at + 2]);
                ++at;
            }
            at += 2;
        }
        // Bytes compare unsigned, so bytes above 0x7F fall into ranges by byte value, one byte of
        // a UTF-8 character at a time.
        if (c >= low && c <= high) {
            matched = true;
        }
    }
    // With no closing ']', npos tells the caller to take '[' as a literal character.
    if (at >= pattern.size()) {
        return std::string::npos;
    }
    // Negation flips the result only after every member has been checked.
    matched = matched != negated;
    return at + 1;
}

bool Match(const std::string& pattern, size_t p, const std::string& name, size_t n) {
    while (p < pattern.size()) {
        const char token = pattern[p];
        if (token == '*') {
            // Repeated '*' act as one. Then each start in the name, including the empty tail, is
            // tried: "*.txt" against "a.txt" fails from 0 and succeeds from 1.
            while (p < pattern.size() && pattern[p] == '*') {
                ++p;
            }
            for (size_t from = n; from <= name.size(); ++from) {
                if (Match(pattern, p, name, from)) {
                    return true;
                }
            }
            return false;
        }
        // Every token other than '*' needs one character of the name.
        if (n >= name.size()) {
            return false;
        }
        if (token == '?') {
            ++p;
        } else if (token == '[') {
            bool matched = false;
            const size_t after =
                MatchBracket(pattern, p + 1, static_cast<unsigned char>(name[n]), matched);
            if (after == std::string::npos) {
                if (name[n] != '[') {
                    return false;
                }
                ++p;
            } else if (!matched) {
                return false;
            } else {
                p = after;
            }
        } else {
            char literal = token;
            // A trailing backslash with nothing after it matches a backslash itself.
            if (token == '\\' && p + 1 < pattern.size()) {
                literal = pattern[++p];
            }
            if (name[n] != literal) {
                return false;
            }
            ++p;
        }
        ++n;
    }
    return n == name.size();
}

} // namespace

// The wide command line keeps characters that the ANSI argv may have lost. If its count differs
// from argc, argv is used as it stands.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) {
            LocalFree(wide);
        }
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    // The bytes are read as UTF-8 through u8string, not in the ANSI code page the narrow
    // constructor would use.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::vector<std::filesystem::path> InstalledStubFolders() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the buffer size when it truncates, so the buffer doubles
        // until the length comes out shorter.
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    // For example, an executable in C:\tools\bin gives C:\tools\bin and C:\tools\share\fa2.
    return {folder, (folder / ".." / "share" / "fa2").lexically_normal()};
}

bool StderrIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so a redirected stderr does not count as a
    // terminal.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int RunShellCommand(const std::string& utf8Command) {
    // cout is flushed first so the tool's own output comes before the command's.
    std::cout.flush();
    const std::wstring command = PathFromUtf8(utf8Command).wstring();
    return _wsystem(command.c_str());
}

std::string ShellQuoted(const std::string& utf8Path) {
    // A Windows path holds no '"'.
    return "\"" + utf8Path + "\"";
}

unsigned ProcessId() {
    return static_cast<unsigned>(GetCurrentProcessId());
}

double MonotonicSeconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Counter divided by frequency gives seconds from an arbitrary start; only differences between
    // calls mean anything.
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool GlobMatches(const std::string& pattern, const std::string& name) {
    return Match(pattern, 0, name, 0);
}
