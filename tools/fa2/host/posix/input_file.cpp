/*
 * Opens a host file read-only, records once at opening whether it is a folder and how large it is,
 * and then reads it in order from wherever Seek last put it. Every failure becomes a ToolError
 * naming the path. The descriptor is held from construction until destruction.
 */
#include "tools/fa2/host/input_file.h"

#include "tools/fa2/diagnostics.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string& path) : path_(path) {
    // O_CLOEXEC keeps the descriptor out of any program started later.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        // The message takes errno before close runs, because close could change errno.
        const std::string problem = std::string("cannot open: ") + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        throw ToolError(path, problem);
    }
    handle_ = fd;
    folder_ = S_ISDIR(status.st_mode);
    size_ = static_cast<uint64_t>(status.st_size);
}

InputFile::~InputFile() {
    close(static_cast<int>(handle_));
}

bool InputFile::IsFolder() const {
    return folder_;
}

uint64_t InputFile::Size() const {
    return size_;
}

size_t InputFile::ReadSome(uint8_t* into, size_t count) {
    for (;;) {
        const ssize_t got = read(static_cast<int>(handle_), into, count);
        // A return of zero means end of file and is passed on as it is; only EINTR is retried.
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            throw ToolError(path_, std::string("cannot read: ") + std::strerror(errno));
        }
    }
}

void InputFile::Seek(uint64_t offset) {
    if (lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw ToolError(path_, std::string("cannot read: ") + std::strerror(errno));
    }
}
