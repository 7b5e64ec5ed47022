#include "tools/fa2/host/host.h"

#include <ctime>
#include <fnmatch.h>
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
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path folder = self.parent_path();
    return {folder, (folder / ".." / "share" / "fa2").lexically_normal()};
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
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
