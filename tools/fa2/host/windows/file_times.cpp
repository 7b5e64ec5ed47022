#include "tools/fa2/host/file_times.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/windows/system_error.h"

#include <filesystem>

FILETIME FileModificationTime(const std::string& file) {
    // Opened for attributes only, so that a file open elsewhere still gives
    // its time; FILE_FLAG_BACKUP_SEMANTICS lets a folder be asked too.
    const HANDLE handle = CreateFileW(PathFromUtf8(file).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw ToolError(file, "cannot open: " + SystemErrorText(GetLastError()));
    }
    FILETIME modified{};
    const BOOL got = GetFileTime(handle, nullptr, nullptr, &modified);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!got) {
        throw ToolError(file, "cannot read its modification time: " + SystemErrorText(error));
    }
    return modified;
}
