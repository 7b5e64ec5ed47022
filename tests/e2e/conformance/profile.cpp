// GetPrivateProfileStringA over the profile reader's table of cases
// (tests/unit/platform/profile_cases.h, the one source of those cases).
#include "tests/e2e/conformance/conformance.h"
#include "tests/unit/platform/profile_cases.h"

#include <algorithm>
#include <cstdio>

namespace conformance {

void RunProfile() {
    const std::string path = WinPath("CASE.INI");
    for (const ProfileCase& c : ProfileCases) {
        ClearScratch();
        if (c.file != nullptr) {
            PutFile("CASE.INI", c.file);
        }
        // Zero-filled as the program's own reads do: a value cut inside a
        // double-byte character leaves that byte unwritten on Windows.
        char value[1024] = {};
        const DWORD count =
            GetPrivateProfileStringA(c.section, c.key, c.defaultValue, value, c.size, path.c_str());
        // A list of keys ends in two NULs after the last name: shown too.
        const DWORD shown = c.key != nullptr ? count : std::min<DWORD>(count + 2, c.size);
        std::string bytes;
        for (DWORD i = 0; i < shown && i < sizeof value; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(value[i]));
            bytes += hex;
        }
        Print("profile", c.name, "count=" + std::to_string(count) + " [" + bytes + "]");
    }
}

} // namespace conformance
