// The C runtime's file calls with wide paths, in binary mode.
#include "tools/fa2/host/input_file.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

InputFile::InputFile(const std::string& path) : path_(path) {
    // _O_BINARY passes bytes unchanged, with no CR-LF translation and no stop at Ctrl-Z.
    const int fd = _wopen(PathFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
    // _stat64 holds sizes above 4 GB.
    struct _stat64 status {};
    if (fd < 0 || _fstat64(fd, &status) != 0) {
        // errno goes into the message before _close can change it.
        const std::string problem = std::string("cannot open: ") + std::strerror(errno);
        if (fd >= 0) {
            _close(fd);
        }
        throw ToolError(path, problem);
    }
    handle_ = fd;
    folder_ = (status.st_mode & _S_IFMT) == _S_IFDIR;
    size_ = static_cast<uint64_t>(status.st_size);
}

InputFile::~InputFile() {
    _close(static_cast<int>(handle_));
}

bool InputFile::IsFolder() const {
    return folder_;
}

uint64_t InputFile::Size() const {
    return size_;
}

size_t InputFile::ReadSome(uint8_t* into, size_t count) {
    // _read counts in an unsigned int.
    constexpr size_t Largest = 1u << 30;
    for (;;) {
        // The request is capped at 1 GiB so the count fits; a shorter result is returned as it is,
        // and zero means end of file.
        const int got = _read(static_cast<int>(handle_), into,
                              static_cast<unsigned>(count < Largest ? count : Largest));
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            throw ToolError(path_, std::string("cannot read: ") + std::strerror(errno));
        }
    }
}

void InputFile::Seek(uint64_t offset) {
    // _lseeki64 takes 64-bit offsets, so positions past 2 GB can be reached.
    if (_lseeki64(static_cast<int>(handle_), static_cast<__int64>(offset), SEEK_SET) < 0) {
        throw ToolError(path_, std::string("cannot read: ") + std::strerror(errno));
    }
}
