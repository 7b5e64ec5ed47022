/*
 * POSIX forms of host.h: arguments and names pass through as bytes, output needs no setup, and the
 * rest wrap C library and POSIX calls.
 */
#include "tools/fa2/host/host.h"

#include <cstdlib>
#include <ctime>
#include <fnmatch.h>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Output() {}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::vector<std::filesystem::path> InstalledStubFolders() {
    std::error_code error;
    // /proc/self/exe links to the running executable where /proc provides it; when the read fails
    // the result is empty.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path folder = self.parent_path();
    // lexically_normal folds the "..": /usr/bin gives /usr/share/fa2.
    return {folder, (folder / ".." / "share" / "fa2").lexically_normal()};
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

int RunShellCommand(const std::string& utf8Command) {
    // Flushed so fa2's buffered output comes before the command's.
    std::cout.flush();
    const int status = std::system(utf8Command.c_str());
    // -1 also when the shell ended by a signal rather than exiting.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuoted(const std::string& utf8Path) {
    std::string quoted = "'";
    for (const char c : utf8Path) {
        // Each ' closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

unsigned ProcessId() {
    return static_cast<unsigned>(getpid());
}

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool GlobMatches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}
