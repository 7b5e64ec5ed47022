/*
 * Reads whole files and opens FA2 package directories for the tool. Platform shims give one set of
 * open, stat, read and close calls, and ReadWholeFile reads a file into memory through them.
 * ReadPackageFile takes the package either from the file itself or out of an executable image.
 * OpenDirectory vets the header with HeaderProblem before handing the bytes to OpenPackage, then
 * copies out the entries.
 */
#include "tools/fa2/package_file.h"

#include "archive/format.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host.h"
#include "tools/fa2/update_image.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

// The C runtime's file calls: POSIX names, or on Windows their wide-path
// forms, opened in binary mode.
#if defined(_WIN32)
#include <io.h>

namespace {
using FileStatus = struct _stat64;
int OpenForReading(const std::string& path) {
    return _wopen(PathFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
}
int StatusOf(int fd, FileStatus& status) {
    return _fstat64(fd, &status);
}
bool IsFolder(const FileStatus& status) {
    return (status.st_mode & _S_IFMT) == _S_IFDIR;
}
long long ReadSome(int fd, uint8_t* into, size_t count) {
    // _read takes an unsigned count and returns an int, so each call asks for at most 1 GiB and
    // the caller loops for the rest.
    constexpr size_t Largest = 1u << 30;
    return _read(fd, into, static_cast<unsigned>(count < Largest ? count : Largest));
}
void CloseFile(int fd) {
    _close(fd);
}
} // namespace
#else
#include <unistd.h>

namespace {
using FileStatus = struct stat;
int OpenForReading(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from being inherited by programs started through exec.
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
int StatusOf(int fd, FileStatus& status) {
    return fstat(fd, &status);
}
bool IsFolder(const FileStatus& status) {
    return S_ISDIR(status.st_mode);
}
long long ReadSome(int fd, uint8_t* into, size_t count) {
    return read(fd, into, count);
}
void CloseFile(int fd) {
    close(fd);
}
} // namespace
#endif

namespace {

constexpr uint64_t EntrySize = sizeof(PackageEntry);
constexpr uint64_t HeaderSize = sizeof(PackageHeader);

// Closes its descriptor when it leaves scope, including when a ToolError is thrown. A negative
// value from a failed open is never closed.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            CloseFile(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    FileDescriptor fd(OpenForReading(path));
    FileStatus status{};
    // A failed open leaves a negative descriptor and skips fstat; either failure reports the
    // system's error text.
    if (fd.get() < 0 || StatusOf(fd.get(), status) != 0) {
        throw ToolError(path, std::string("cannot open: ") + std::strerror(errno));
    }
    if (IsFolder(status)) {
        throw ToolError(path, "is a folder, not a file");
    }
    // Package offsets and sizes are 32-bit, so a file past 4294967295 bytes is refused before
    // anything is allocated.
    if (static_cast<uint64_t>(status.st_size) > std::numeric_limits<uint32_t>::max()) {
        throw ToolError(path, "larger than 4 GiB, beyond what a package can hold");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop continues from done until the size fstat
    // gave is filled. Bytes added to the file after fstat are not read.
    while (done < bytes.size()) {
        const long long got = ReadSome(fd.get(), bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is retried rather than reported.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ToolError(path, std::string("cannot read: ") + std::strerror(errno));
        }
        // Zero before the expected size means end of file came early.
        if (got == 0) {
            throw ToolError(path, "cannot read: the file became shorter while being read");
        }
        done += static_cast<size_t>(got);
    }
    return bytes;
}

PackageFile ReadPackageFile(const std::string& path) {
    PackageFile file{path, ReadWholeFile(path), {}, {}};
    // An image starting with MZ is kept whole in image, and the package is extracted from it by
    // PackageFromImage. Otherwise the file's own bytes are the package.
    if (pe::LooksLikeImage(file.bytes)) {
        file.image = std::move(file.bytes);
        file.bytes = PackageFromImage(path, file.image);
    }
    // The header is copied only when enough bytes exist, so a short file keeps an empty header and
    // HeaderProblem reports it later.
    if (file.bytes.size() >= HeaderSize) {
        std::memcpy(&file.header, file.bytes.data(), HeaderSize);
    }
    return file;
}

std::string HeaderProblem(std::span<const uint8_t> bytes) {
    if (bytes.size() < HeaderSize) {
        return "too short for an FA2 header (" + std::to_string(bytes.size()) + " bytes)";
    }
    PackageHeader header;
    std::memcpy(&header, bytes.data(), HeaderSize);
    // The checks run in order, so each later one relies on the earlier. Past these,
    // DirectoryOffset is at least the header size and at most the byte count, which makes
    // available below non-negative.
    if (header.Magic != PackageMagic) {
        return "not an FA2 package (wrong magic)";
    }
    if (header.DirectoryOffset < HeaderSize) {
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies within the header";
    }
    if (header.DirectoryOffset > bytes.size()) {
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies outside the file (" + std::to_string(bytes.size()) + " bytes)";
    }
    // Computed in 64 bits, so a huge entry count cannot wrap before the comparison.
    const uint64_t directorySize = EntrySize * header.EntryCount;
    if (directorySize + HeaderSize > std::numeric_limits<uint32_t>::max()) {
        return "entry count " + std::to_string(header.EntryCount) + " is too large";
    }
    const uint64_t available = bytes.size() - header.DirectoryOffset;
    // A plain directory must fit in the bytes after its offset. A compressed one is bounded
    // instead by MostDecodedBytes of those bytes.
    if ((header.Flags & DirectoryCompressed) == 0 && directorySize > available) {
        return "the directory of " + std::to_string(header.EntryCount) +
               " entries runs past the end of the file";
    }
    if ((header.Flags & DirectoryCompressed) != 0 && directorySize > MostDecodedBytes(available)) {
        return "the compressed directory (" + std::to_string(available) +
               " bytes) is too short to hold " + std::to_string(header.EntryCount) + " entries";
    }
    // Empty means the header passed every check.
    return {};
}

std::vector<PackageEntry> OpenDirectory(const PackageFile& file) {
    // Checked first, so a malformed header gives a precise message instead of the general
    // damaged-directory one.
    if (const std::string problem = HeaderProblem(file.bytes); !problem.empty()) {
        throw ToolError(file.path, problem);
    }
    PackageHeader* directory =
        OpenPackage(file.bytes.data(), static_cast<DWORD>(file.bytes.size()));
    if (directory == nullptr) {
        throw ToolError(file.path, "the directory is damaged and cannot be read");
    }
    const PackageEntry* entries = PackageEntries(directory);
    // The entries are copied out before the block OpenPackage returned is freed, so the result
    // outlives it.
    std::vector<PackageEntry> result(entries, entries + directory->EntryCount);
    GlobalFree(directory);
    return result;
}
