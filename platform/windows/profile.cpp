// GetPrivateProfileBytes over the system's file calls: the file is opened as
// the system's reader opens it (read access, shared for reading and
// writing), so that a file another program holds open is unreadable in the
// same cases.
#include "platform/profile_reader.h"

namespace {

std::optional<std::string> ReadSystemFile(LPCSTR fileName) {
    const DWORD before = GetLastError();
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string contents;
    char chunk[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            SetLastError(error);
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        contents.append(chunk, read);
    }
    CloseHandle(file);
    // A file that was read leaves the last error as the caller had it, as
    // the system's reader does.
    SetLastError(before);
    return contents;
}

} // namespace

DWORD GetPrivateProfileBytes(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                             DWORD size, LPCSTR fileName) {
    return profile::ReadString(section, key, defaultValue, buffer, size, fileName, ReadSystemFile);
}
