/*
 * Reads a file's modification time with stat and converts st_mtim through FileTimeFromTimespec,
 * throwing ToolError naming the file when either step fails.
 */
#include "tools/fa2/host/file_times.h"
#include "tools/fa2/diagnostics.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

FILETIME FileModificationTime(const std::string& file) {
    struct stat status {};
    // stat follows symbolic links, so a link gives its target's time.
    if (stat(file.c_str(), &status) != 0) {
        throw ToolError(file, std::string("cannot open: ") + std::strerror(errno));
    }
    const std::optional<FILETIME> time = FileTimeFromTimespec(status.st_mtim);
    if (!time) {
        throw ToolError(file, "its modification time cannot be written as a FILETIME");
    }
    return *time;
}
