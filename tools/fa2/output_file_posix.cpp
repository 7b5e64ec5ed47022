/*
 * POSIX form of WriteFileAtomically. It makes a hidden temporary file with mkstemp in the target's
 * folder. FillTemporary then sets its mode, writes the bytes, sets the time and calls fsync. The
 * file is closed and renamed over the path. On any failure the temporary is unlinked and the
 * returned text ends with strerror's message.
 */
#include "tools/fa2/output_file.h"

#include "tools/fa2/filetime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried without advancing.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return ErrnoText("cannot write");
        }
        // A short write advances done and loops for the rest.
        done += static_cast<size_t>(written);
    }
    return {};
}

// Files made by mkstemp are private; give the new file the usual mode.
mode_t DefaultFileMode() {
    // umask can only be read by setting it, so it is set to 0 and restored at once; a mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string FillTemporary(int fd, std::span<const uint8_t> bytes, const timespec* modified) {
    // Without this the file would keep mkstemp's owner-only mode.
    if (fchmod(fd, DefaultFileMode()) != 0) {
        return ErrnoText("cannot set permissions");
    }
    if (std::string problem = WriteAll(fd, bytes); !problem.empty()) {
        return problem;
    }
    if (modified != nullptr) {
        // The access and modification times are both set to the given time.
        const timespec times[2] = {*modified, *modified};
        if (futimens(fd, times) != 0) {
            return ErrnoText("cannot set the modification time");
        }
    }
    // Syncing before the rename means the name never points at bytes not yet on disk.
    if (fsync(fd) != 0) {
        return ErrnoText("cannot write");
    }
    return {};
}

} // namespace

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified) {
    const std::filesystem::path target(path);
    // Appended rather than "." + ...: GCC 12 misreports that form under -O2
    // and above as overlapping copies (-Werror=restrict).
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    // "out/UPDATE.EXE" gives "out/.UPDATE.EXE.XXXXXX"; staying in the target's folder keeps the
    // rename on one filesystem.
    const std::string pattern = (target.parent_path() / hidden).string();
    // mkstemp needs a writable NUL-terminated buffer, and it replaces the XXXXXX in place.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');

    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return ErrnoText("cannot create a file in its folder");
    }
    // time stays zeroed and unused when no time is given, since nullptr is passed then.
    timespec time{};
    if (modified != nullptr) {
        time = TimespecFromFileTime(*modified);
    }
    std::string problem = FillTemporary(fd, bytes, modified != nullptr ? &time : nullptr);
    // A close error is reported only when nothing failed before it.
    if (close(fd) != 0 && problem.empty()) {
        problem = ErrnoText("cannot write");
    }
    if (problem.empty() && std::rename(temporary.data(), path.c_str()) != 0) {
        problem = ErrnoText("cannot replace the file");
    }
    if (!problem.empty()) {
        // On success the temporary has become path, so it is removed only on failure.
        unlink(temporary.data());
    }
    return problem;
}
