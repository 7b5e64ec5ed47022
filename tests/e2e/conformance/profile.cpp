// The profile reader's table of cases (tests/unit/platform/profile_cases.h,
// the one source of those cases), as "profile" through the system's
// GetPrivateProfileStringA and as "profile-bytes" through the program's own
// GetPrivateProfileBytes. The posix layer has the one reader, which gives
// both. Where the ANSI code page is 932 Wine's lines of both must equal the
// layer's; elsewhere only "profile-bytes" is compared, for the system's
// reader then carries some bytes through another code page.
#include "tests/e2e/conformance/conformance.h"
#include "tests/unit/platform/profile_cases.h"

#include <algorithm>
#include <cstdio>

namespace conformance {
namespace {

typedef DWORD (*Reader)(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR);

// The value's bytes, and after an empty value the last error, which the
// program then reads (a value cut inside a double-byte character leaves
// ERROR_INSUFFICIENT_BUFFER behind in Wine's reader, which nothing reads).
std::string Observed(Reader read, const char* section, const char* key, const char* defaultValue,
                     DWORD size, const std::string& path) {
    // Zero-filled as the program's own reads do: a value cut inside a
    // double-byte character leaves that byte unwritten on Windows.
    char value[1024] = {};
    SetLastError(ERROR_SUCCESS);
    const DWORD count = read(section, key, defaultValue, value, size, path.c_str());
    const std::string error = LastError();
    // A list of keys ends in two NULs after the last name: shown too.
    const DWORD shown = key != nullptr ? count : std::min<DWORD>(count + 2, size);
    std::string bytes;
    for (DWORD i = 0; i < shown && i < sizeof value; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(value[i]));
        bytes += hex;
    }
    return "count=" + std::to_string(count) + " [" + bytes + "]" + (count == 0 ? " " + error : "");
}

void RunTable(const char* family, Reader read) {
    const std::string path = WinPath("CASE.INI");
    for (const ProfileCase& c : ProfileCases) {
        ClearScratch();
        if (c.file != nullptr) {
            PutFile("CASE.INI", c.file);
        }
        Print(family, c.name, Observed(read, c.section, c.key, c.defaultValue, c.size, path));
    }
    ClearScratch();
    Print(family, "MissingFolderGivesDefault",
          Observed(read, "S", "K", "d", 260, WinPath("NOFOLDER\\CASE.INI")));
}

DWORD SystemReader(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                   LPCSTR fileName) {
#if defined(_WIN32)
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
#else
    return GetPrivateProfileBytes(section, key, defaultValue, buffer, size, fileName);
#endif
}

} // namespace

void RunProfile() {
    RunTable("profile", SystemReader);
}

void RunProfileBytes() {
    RunTable("profile-bytes", GetPrivateProfileBytes);
}

} // namespace conformance
