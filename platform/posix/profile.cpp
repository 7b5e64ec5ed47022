// GetPrivateProfileBytes over host files: the file is the host file that
// the Windows path names through the drive table.
#include "platform/posix/layer.h"
#include "platform/profile_reader.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace {

// An injected failure is a file that cannot be opened now (its error stays
// the last error); a file that is not there is ERROR_FILE_NOT_FOUND, or
// ERROR_PATH_NOT_FOUND when its folder is not there either, as for
// CreateFileA.
std::optional<std::string> ReadHostFile(LPCSTR fileName) {
    if (layer::InjectedFailure("GetPrivateProfileBytes", fileName) != 0) {
        return std::nullopt;
    }
    const layer::HostName path = layer::ResolvePath(fileName);
    if (path.host.empty()) {
        SetLastError(path.error);
        return std::nullopt;
    }
    std::ifstream file(path.host, std::ios::binary);
    if (!file) {
        std::error_code error;
        const bool folder = std::filesystem::is_directory(path.host.parent_path(), error);
        SetLastError(folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

DWORD GetPrivateProfileBytes(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                             DWORD size, LPCSTR fileName) {
    return profile::ReadString(section, key, defaultValue, buffer, size, fileName, ReadHostFile);
}
