/*
 * Writes an output file through a hidden temporary that sits beside the file the path finally
 * names, then renames the temporary over that file. ResolveOutput follows symbolic links one at a
 * time to find that final regular file, or a name not yet taken, and counts its other hard links.
 * The constructor makes the temporary with mkstemp in the same folder, and WriteAt and ReadAt move
 * bytes at explicit offsets. Commit sets the time, syncs, closes, checks the target with
 * CheckTargetUnchanged and renames. The target itself is changed only by that final rename.
 */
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

// This must run before anything else that can set errno; callers build the text before they close
// or unlink.
std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Files made by mkstemp are private; give the new file the usual mode.
mode_t DefaultFileMode() {
    // umask can only be read by setting it, so it is set to zero and put straight back. For
    // example, a mask of 022 gives 0644.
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
        // EINTR means nothing moved, so the same piece is tried again.
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0) {
            return ErrnoText(failure);
        }
        // If a read past end of file returned zero here, the loop would never end, so it is
        // reported as a short file.
        if (moved == 0) {
            return std::string(failure) + ": the file ends before the bytes written to it";
        }
        done += static_cast<size_t>(moved);
    }
    return {};
}

// What a file that is not a regular one is, for messages.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// As many links as the kernel follows in one path (Linux's MAXSYMLINKS).
constexpr int MostLinks = 40;

} // namespace

// Walks the links by hand with lstat and read_symlink, so that the final name, not the link, is
// what the temporary sits beside and what is renamed over. A missing final name comes back with
// the second field false and no other links. For a regular file the count is st_nlink minus one,
// leaving out this name.
OutputTarget ResolveOutput(const std::string& path) {
    std::filesystem::path current(path);
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                return {current.string(), false, 0};
            }
            std::string problem = ErrnoText("cannot look at it");
            // The place the links led to is named only when it differs from the path given.
            if (current != path) {
                problem += " (at " + current.string() + ", where its symbolic links lead)";
            }
            throw ToolError(path, problem);
        }
        if (S_ISREG(status.st_mode)) {
            return {current.string(), true, static_cast<uint64_t>(status.st_nlink) - 1};
        }
        if (!S_ISLNK(status.st_mode)) {
            std::string what = "is ";
            if (current != path) {
                what += "a symbolic link to " + current.string() + ", which is ";
            }
            what += KindOf(status.st_mode);
            throw ToolError(path, what + ", not a regular file; fa2 writes only regular files, "
                                         "and nothing was written");
        }
        // links counts the links already read, so a chain of 40 is followed and a 41st link is
        // refused.
        if (links == MostLinks) {
            throw ToolError(path, "its symbolic links do not end (a loop, or more than " +
                                      std::to_string(MostLinks) + "); nothing written");
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) {
            throw ToolError(path, "cannot read the symbolic link " + current.string() + ": " +
                                      error.message());
        }
        // A relative target is relative to the link's folder. For example, /a/b pointing to ../c
        // gives /a/../c, which is left unnormalized.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
}

// The temporary goes beside the resolved target, not the given path, so the rename stays within
// one folder.
OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(ResolveOutput(path_)) {
    const std::filesystem::path target(target_.path);
    // Appended rather than "." + ...: GCC 12 misreports that form under -O2
    // and above as overlapping copies (-Werror=restrict).
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (target.parent_path() / hidden).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    // mkstemp replaces the six X's in place and creates the file exclusively, which is why it gets
    // a writable copy with its terminator.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw ToolError(path_, ErrnoText("cannot create a file in its folder"));
    }
    // On failure the temporary is closed and removed here, because a constructor that throws gets
    // no destructor call.
    if (fchmod(fd, DefaultFileMode()) != 0) {
        const std::string problem = ErrnoText("cannot set permissions");
        close(fd);
        unlink(temporary.data());
        throw ToolError(path_, problem);
    }
    // open_ is set last, only once the temporary exists with its mode set.
    temporary_ = temporary.data();
    handle_ = fd;
    open_ = true;
}

OutputFile::~OutputFile() {
    // Only an uncommitted temporary is removed; Commit clears open_ before it closes.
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

// Reads back bytes already written; asking past the end of what was written is reported as a short
// file.
void OutputFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
    const std::string problem =
        TransferAt(static_cast<int>(handle_), offset, bytes, pread, "cannot read back");
    if (!problem.empty()) {
        Fail(problem);
    }
}

// The time is set and the data synced while the descriptor is open. open_ is cleared before close
// so the destructor never closes it twice, and from then on each failure removes the temporary
// itself.
void OutputFile::Commit(const FILETIME* modified) {
    const int fd = static_cast<int>(handle_);
    if (modified != nullptr) {
        const timespec time = TimespecFromFileTime(*modified);
        const timespec times[2] = {time, time};
        // Access and modification times both get the same value.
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
    // The check comes after the data is on disk and just before the rename, with nothing between
    // them.
    try {
        CheckTargetUnchanged();
    } catch (const ToolError&) {
        unlink(temporary_.c_str());
        throw;
    }
    // rename replaces the target in one step, and works only because both names are in the same
    // folder.
    if (std::rename(temporary_.c_str(), target_.path.c_str()) != 0) {
        const std::string problem = ErrnoText("cannot replace the file");
        unlink(temporary_.c_str());
        throw ToolError(path_, problem);
    }
    NoteOtherLinks();
}
