/*
 * Windows form of WriteFileAtomically. It tries up to 100 random names of the form ".name.N"
 * beside the target, opening each with CREATE_NEW. FillTemporary writes the bytes in chunks, sets
 * the times and flushes. The handle is closed and MoveFileExW replaces the target. On any failure
 * the temporary is deleted and the returned text names the system error.
 */
#include "tools/fa2/output_file.h"

#include "tools/fa2/host.h"
#include "tools/fa2/system_error.h"

#include <filesystem>
#include <random>

namespace {

std::string Problem(const char* what, DWORD error) {
    std::string text = what;
    text += ": ";
    text += SystemErrorText(error);
    return text;
}

std::string FillTemporary(HANDLE file, std::span<const uint8_t> bytes, const FILETIME* modified) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // WriteFile takes a DWORD count, so the bytes go in chunks of at most 1 GiB; 3 GiB takes
        // three calls.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        // A write of zero bytes counts as failure, so the loop cannot spin.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return Problem("cannot write", GetLastError());
        }
        done += written;
    }
    // Sets last-access and last-write; the creation time (nullptr) is left alone.
    if (modified != nullptr && !SetFileTime(file, nullptr, modified, modified)) {
        return Problem("cannot set the modification time", GetLastError());
    }
    if (!FlushFileBuffers(file)) {
        return Problem("cannot write", GetLastError());
    }
    return {};
}

} // namespace

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified) {
    const std::filesystem::path target = PathFromUtf8(path);
    std::random_device random;
    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // A new hidden-by-name file in the same folder, so that the rename stays
    // on one volume; CREATE_NEW never takes over an existing file.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring name = L".";
        name += target.filename().wstring();
        name += L".";
        // N is in 0 to 999999.
        name += std::to_wstring(random() % 1000000u);
        temporary = target.parent_path() / name;
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name collision tries another name; any other error stops at once.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return Problem("cannot create a file in its folder", GetLastError());
        }
    }
    // Reached after 100 collisions in a row.
    if (file == INVALID_HANDLE_VALUE) {
        return Problem("cannot create a file in its folder", GetLastError());
    }
    std::string problem = FillTemporary(file, bytes, modified);
    if (!CloseHandle(file) && problem.empty()) {
        problem = Problem("cannot write", GetLastError());
    }
    if (problem.empty() && !MoveFileExW(temporary.c_str(), target.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = Problem("cannot replace the file", GetLastError());
    }
    if (!problem.empty()) {
        DeleteFileW(temporary.c_str());
    }
    return problem;
}
