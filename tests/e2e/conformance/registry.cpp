// RegOpenKeyExA and RegQueryValueExA under HKEY_CURRENT_USER, as the program
// reads the game's install path (REG_SZ) and mode (REG_DWORD).
#include "tests/e2e/conformance/conformance.h"

#include <cstring>

namespace conformance {
namespace {

// One key path, opened under HKEY_CURRENT_USER with KEY_READ; only the result code is printed.
struct OpenCase {
    const char* name;
    const char* key;
};

// Covers the key itself, the same path in other letter case, its parent, and missing keys one
// level and two levels down.
const OpenCase OpenCases[] = {
    {"open-present", RegistryKey},
    {"open-other-case", "software\\fa2conformance\\GAME"},
    {"open-parent", "Software\\FA2Conformance"},
    {"open-missing", "Software\\FA2Conformance\\Missing"},
    {"open-missing-below-missing", "Software\\FA2ConformanceMissing\\Game"},
};

// NullData passes a null data pointer, so the call can report only the size and type.
enum class Data { Buffer, NullData };

struct QueryCase {
    const char* name;
    const char* value;
    Data data;
    DWORD size; // the buffer size given
    bool askType;
};

// InstPath holds 14 bytes. Sizes 14, 13 and 3 test an exact fit, a buffer with no room for the
// NUL, and a small buffer. The DWORD rows try 4, 64 and 2 bytes.
const QueryCase QueryCases[] = {
    {"string", "InstPath", Data::Buffer, 260, true},
    {"string-name-other-case", "instpath", Data::Buffer, 260, true},
    {"string-exact-size", "InstPath", Data::Buffer, 14, true},
    {"string-without-nul-room", "InstPath", Data::Buffer, 13, true},
    {"string-small", "InstPath", Data::Buffer, 3, true},
    {"string-size-asked", "InstPath", Data::NullData, 0, true},
    {"string-no-type-pointer", "InstPath", Data::Buffer, 260, false},
    {"dword", "InstMode", Data::Buffer, 4, true},
    {"dword-large-buffer", "InstMode", Data::Buffer, 64, true},
    {"dword-small", "InstMode", Data::Buffer, 2, true},
    {"dword-size-asked", "InstMode", Data::NullData, 0, true},
    {"missing-value", "Missing", Data::Buffer, 260, true},
    {"missing-value-size-asked", "Missing", Data::NullData, 0, true},
};

// The '#' fill in data and the type of 0xDEAD show which outputs the call left untouched. size
// goes in as the buffer size and comes back as the call sets it.
void RunQueryCase(HKEY key, const QueryCase& c) {
    unsigned char data[300];
    std::memset(data, '#', sizeof data);
    DWORD type = 0xDEAD;
    DWORD size = c.size;
    const LONG result = RegQueryValueExA(key, c.value, nullptr, c.askType ? &type : nullptr,
                                         c.data == Data::Buffer ? data : nullptr, &size);
    std::string observed = "result=" + std::to_string(result);
    // size and type are printed only on success or ERROR_MORE_DATA; for other results they are
    // left out of the line.
    if (result == static_cast<LONG>(ERROR_SUCCESS) ||
        result == static_cast<LONG>(ERROR_MORE_DATA)) {
        observed += " size=" + std::to_string(size);
        if (c.askType) {
            observed += " type=" + std::to_string(type);
        }
    }
    // Prints exactly size bytes from the buffer. For InstMode 2 this gives "\x02\x00\x00\x00".
    if (result == static_cast<LONG>(ERROR_SUCCESS) && c.data == Data::Buffer) {
        observed += " data=" + Escape(std::string(reinterpret_cast<char*>(data), size));
    }
    Print("registry", c.name, observed);
}

} // namespace

// The values are written before any open. The query rows then share one handle, closed at the end;
// if that open fails, a single line replaces all query lines.
void RunRegistry() {
    // "C:\Games\Star" with its NUL: 14 bytes.
    SetRegistryString(RegistryKey, "InstPath", "C:\\Games\\Star");
    SetRegistryDword(RegistryKey, "InstMode", 2);
    for (const OpenCase& c : OpenCases) {
        HKEY key = nullptr;
        const LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, c.key, 0, KEY_READ, &key);
        Print("registry", c.name, "result=" + std::to_string(result));
        // Only a successful open yields a handle that needs closing.
        if (result == static_cast<LONG>(ERROR_SUCCESS)) {
            RegCloseKey(key);
        }
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RegistryKey, 0, KEY_READ, &key) !=
        static_cast<LONG>(ERROR_SUCCESS)) {
        Print("registry", "query", "the key did not open");
        return;
    }
    for (const QueryCase& c : QueryCases) {
        RunQueryCase(key, c);
    }
    RegCloseKey(key);
}

} // namespace conformance
