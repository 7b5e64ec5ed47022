/*
 * Writes an output file on Windows through a temporary beside the target, created under a random
 * name with CREATE_NEW, then moved over the target in Commit. ResolveOutput opens the given name,
 * following reparse points, to learn what it leads to. It refuses devices, pipes and folders,
 * takes a link's final path and counts other hard links. WriteAt and ReadAt transfer at explicit
 * offsets. Commit sets the times, flushes, closes, checks the target and replaces it. While open_
 * is true, the destructor closes and deletes the temporary.
 */
#include "tools/fa2/host/output_file.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/windows/system_error.h"

#include <random>

namespace {

std::string Problem(const char* what, DWORD error) {
    std::string text = what;
    text += ": ";
    text += SystemErrorText(error);
    return text;
}

// handle_ is kept as an integer field; this turns it back into a HANDLE.
HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Moves all of bytes to or from the file at offset with WriteFile or
// ReadFile, in pieces a DWORD can count. Every piece names its offset, so
// that none depends on the file pointer and several threads may transfer at
// once. Returns what went wrong (failure and the reason), or nothing.
template <typename Byte, typename Call>
std::string TransferAt(HANDLE file, uint64_t offset, std::span<Byte> bytes, Call call,
                       const char* failure) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // Pieces are at most 1 GiB (0x40000000), well inside a DWORD, so 3 GiB goes as three
        // pieces.
        const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        OVERLAPPED at{};
        // The 64-bit offset is split into halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD moved = 0;
        if (!call(file, bytes.data() + done, piece, &moved, &at)) {
            return Problem(failure, GetLastError());
        }
        // Zero bytes moved means a read hit end of file; without this check the loop would never
        // end.
        if (moved == 0) {
            return std::string(failure) + ": the file ends before the bytes written to it";
        }
        done += moved;
    }
    return {};
}

bool NotFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The final path of an open file, as GetFinalPathNameByHandleW gives it
// ("\\?\C:\..."), in UTF-8; empty when it cannot be had.
std::string FinalPath(HANDLE file) {
    // When the buffer is too small, the call returns the size needed including the null, so the
    // buffer grows to that and the call is tried again. A result that fits is its length without
    // the null.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return Utf8FromPath(std::filesystem::path(name));
        }
        name.resize(length);
    }
}

} // namespace

OutputTarget ResolveOutput(const std::string& path) {
    const std::filesystem::path wide = PathFromUtf8(path);
    // Opened for no access, following links: what the name leads to.
    const HANDLE file =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The error is saved first, because GetFileAttributesW can overwrite it.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // A reparse point whose target cannot be opened is an error, not a new file.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            throw ToolError(path, Problem("is a link whose target cannot be opened (on Windows fa2 "
                                          "writes through a link only to an existing file)",
                                          error));
        }
        if (NotFound(error)) {
            return {path, false, 0};
        }
        throw ToolError(path, Problem("cannot look at it", error));
    }
    const DWORD type = GetFileType(file);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    // Attributes are read on the name itself, so a link shows its reparse flag even though the
    // handle followed it.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool link =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    OutputTarget target{path, true, 0};
    if (link) {
        // The final path is taken only for links, so the temporary goes beside the real file; an
        // empty result is refused below.
        target.path = FinalPath(file);
    }
    if (known && information.nNumberOfLinks > 1) {
        // nNumberOfLinks counts this name too, hence minus one.
        target.otherLinks = information.nNumberOfLinks - 1;
    }
    // The handle is closed before any of the throws below.
    CloseHandle(file);
    std::string kind;
    if (type == FILE_TYPE_CHAR) {
        kind = "a device";
    } else if (type == FILE_TYPE_PIPE) {
        kind = "a pipe";
    } else if (!known) {
        kind = "not a file fa2 can look at";
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        kind = "a folder";
    }
    if (!kind.empty()) {
        throw ToolError(path, "is " + kind +
                                  ", not a regular file; fa2 writes only regular files, "
                                  "and nothing was written");
    }
    if (target.path.empty()) {
        throw ToolError(path, "is a link whose target's path cannot be read; nothing written");
    }
    return target;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(ResolveOutput(path_)) {
    const std::filesystem::path target = PathFromUtf8(target_.path);
    std::random_device random;
    HANDLE file = INVALID_HANDLE_VALUE;
    // A new hidden-by-name file in the same folder, so that the rename stays
    // on one volume; CREATE_NEW never takes over an existing file.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring name = L".";
        name += target.filename().wstring();
        name += L".";
        // Each name takes a random number below 1000000. Up to 100 names are tried, moving on only
        // when a name is already taken; any other error stops at once.
        name += std::to_wstring(random() % 1000000u);
        temporary_ = target.parent_path() / name;
        // Share mode 0 keeps others from opening the temporary while it is being written.
        file = CreateFileW(temporary_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            throw ToolError(path_, Problem("cannot create a file in its folder", GetLastError()));
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        // Reached when all 100 names were taken.
        throw ToolError(path_, Problem("cannot create a file in its folder", GetLastError()));
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    open_ = true;
}

OutputFile::~OutputFile() {
    if (open_) {
        CloseHandle(AsHandle(handle_));
        DeleteFileW(temporary_.c_str());
    }
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    const std::string problem =
        TransferAt(AsHandle(handle_), offset, bytes, WriteFile, "cannot write");
    if (!problem.empty()) {
        Fail(problem);
    }
}

void OutputFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
    const std::string problem =
        TransferAt(AsHandle(handle_), offset, bytes, ReadFile, "cannot read back");
    if (!problem.empty()) {
        Fail(problem);
    }
}

void OutputFile::Commit(const FILETIME* modified) {
    const HANDLE file = AsHandle(handle_);
    // SetFileTime's arguments are creation, last access and last write; creation is left alone and
    // the other two get the same time.
    if (modified != nullptr && !SetFileTime(file, nullptr, modified, modified)) {
        Fail(Problem("cannot set the modification time", GetLastError()));
    }
    if (!FlushFileBuffers(file)) {
        Fail(Problem("cannot write", GetLastError()));
    }
    // open_ is cleared before CloseHandle so the destructor never closes the handle twice; each
    // later failure deletes the temporary itself.
    open_ = false;
    if (!CloseHandle(file)) {
        const std::string problem = Problem("cannot write", GetLastError());
        DeleteFileW(temporary_.c_str());
        throw ToolError(path_, problem);
    }
    try {
        CheckTargetUnchanged();
    } catch (const ToolError&) {
        DeleteFileW(temporary_.c_str());
        throw;
    }
    const std::filesystem::path target = PathFromUtf8(target_.path);
    // MOVEFILE_REPLACE_EXISTING overwrites the target, and MOVEFILE_WRITE_THROUGH returns only
    // after the move is on disk.
    if (!MoveFileExW(temporary_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string problem = Problem("cannot replace the file", GetLastError());
        DeleteFileW(temporary_.c_str());
        throw ToolError(path_, problem);
    }
    NoteOtherLinks();
}
