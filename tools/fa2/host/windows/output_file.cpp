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
        const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD moved = 0;
        if (!call(file, bytes.data() + done, piece, &moved, &at)) {
            return Problem(failure, GetLastError());
        }
        if (moved == 0) {
            return std::string(failure) + ": the file ends before the bytes written to it";
        }
        done += moved;
    }
    return {};
}

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target = PathFromUtf8(path_);
    std::random_device random;
    HANDLE file = INVALID_HANDLE_VALUE;
    // A new hidden-by-name file in the same folder, so that the rename stays
    // on one volume; CREATE_NEW never takes over an existing file.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring name = L".";
        name += target.filename().wstring();
        name += L".";
        name += std::to_wstring(random() % 1000000u);
        temporary_ = target.parent_path() / name;
        file = CreateFileW(temporary_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            throw ToolError(path_, Problem("cannot create a file in its folder", GetLastError()));
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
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
    if (modified != nullptr && !SetFileTime(file, nullptr, modified, modified)) {
        Fail(Problem("cannot set the modification time", GetLastError()));
    }
    if (!FlushFileBuffers(file)) {
        Fail(Problem("cannot write", GetLastError()));
    }
    open_ = false;
    if (!CloseHandle(file)) {
        const std::string problem = Problem("cannot write", GetLastError());
        DeleteFileW(temporary_.c_str());
        throw ToolError(path_, problem);
    }
    const std::filesystem::path target = PathFromUtf8(path_);
    if (!MoveFileExW(temporary_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string problem = Problem("cannot replace the file", GetLastError());
        DeleteFileW(temporary_.c_str());
        throw ToolError(path_, problem);
    }
}
