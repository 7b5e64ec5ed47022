#include "tools/fa2/host/output_file.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/file_times.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Files made by mkstemp are private; give the new file the usual mode.
mode_t DefaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Moves all of bytes to or from the file at offset with pwrite or pread,
// going on after short transfers and interruptions. Returns what went wrong
// (failure and the reason), or nothing.
template <typename Byte, typename Call>
std::string TransferAt(int fd, uint64_t offset, std::span<Byte> bytes, Call call,
                       const char* failure) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t moved =
            call(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0) {
            return ErrnoText(failure);
        }
        if (moved == 0) {
            return std::string(failure) + ": the file ends before the bytes written to it";
        }
        done += static_cast<size_t>(moved);
    }
    return {};
}

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    // Appended rather than "." + ...: GCC 12 misreports that form under -O2
    // and above as overlapping copies (-Werror=restrict).
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (target.parent_path() / hidden).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw ToolError(path_, ErrnoText("cannot create a file in its folder"));
    }
    if (fchmod(fd, DefaultFileMode()) != 0) {
        const std::string problem = ErrnoText("cannot set permissions");
        close(fd);
        unlink(temporary.data());
        throw ToolError(path_, problem);
    }
    temporary_ = temporary.data();
    handle_ = fd;
    open_ = true;
}

OutputFile::~OutputFile() {
    if (open_) {
        close(static_cast<int>(handle_));
        unlink(temporary_.c_str());
    }
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    const std::string problem =
        TransferAt(static_cast<int>(handle_), offset, bytes, pwrite, "cannot write");
    if (!problem.empty()) {
        Fail(problem);
    }
}

void OutputFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
    const std::string problem =
        TransferAt(static_cast<int>(handle_), offset, bytes, pread, "cannot read back");
    if (!problem.empty()) {
        Fail(problem);
    }
}

void OutputFile::Commit(const FILETIME* modified) {
    const int fd = static_cast<int>(handle_);
    if (modified != nullptr) {
        const timespec time = TimespecFromFileTime(*modified);
        const timespec times[2] = {time, time};
        if (futimens(fd, times) != 0) {
            Fail(ErrnoText("cannot set the modification time"));
        }
    }
    if (fsync(fd) != 0) {
        Fail(ErrnoText("cannot write"));
    }
    open_ = false;
    if (close(fd) != 0) {
        const std::string problem = ErrnoText("cannot write");
        unlink(temporary_.c_str());
        throw ToolError(path_, problem);
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const std::string problem = ErrnoText("cannot replace the file");
        unlink(temporary_.c_str());
        throw ToolError(path_, problem);
    }
}
