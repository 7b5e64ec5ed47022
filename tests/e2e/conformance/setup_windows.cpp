// Set-up of the Windows run (under Wine): the scratch folder lies in the
// user's temporary folder, read-only attributes and registry values are set
// with the real calls (RegCreateKeyExA and RegSetValueExA, which the program
// itself never makes).
#include "tests/e2e/conformance/conformance.h"

namespace fs = std::filesystem;

namespace conformance {
namespace {

// The scratch folder is this folder itself, with no subfolder.
fs::path Root() {
    return fs::temp_directory_path() / "fa2-conformance";
}

// Clears the read-only attribute below a folder, so that it can be removed.
void MakeWritable(const fs::path& folder) {
    // An error at any entry ends the walk silently. Only the entries below the folder are reset,
    // not the folder itself.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The child key goes first, since RegDeleteKeyA does not remove a key that still has subkeys.
// Results are ignored, so missing keys are fine.
void DeleteRegistryKey() {
    RegDeleteKeyA(HKEY_CURRENT_USER, RegistryKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\FA2Conformance");
}

// RegCreateKeyExA opens the key or creates it along with any missing parents. If that fails, the
// value is not written and nothing is reported.
void SetRegistryValue(const std::string& key, const std::string& name, DWORD type, const void* data,
                      DWORD size) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened,
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(opened);
    }
}

} // namespace

void SetUp() {
    // Removes keys and files left by an earlier run before creating an empty root.
    DeleteRegistryKey();
    MakeWritable(Root());
    fs::remove_all(Root());
    fs::create_directories(Root());
}

void TearDown() {
    DeleteRegistryKey();
    MakeWritable(Root());
    fs::remove_all(Root());
}

void ClearScratch() {
    // Read-only files would stop remove_all, so their attribute is cleared first.
    MakeWritable(Root());
    fs::remove_all(Root());
    fs::create_directories(Root());
}

// Gives the temporary path with every '/' turned into '\', for example
// "<temp>\fa2-conformance\dir\f.dat".
std::string WinPath(const std::string& relative) {
    std::string path = Root().string();
    if (!relative.empty()) {
        path += "\\" + relative;
    }
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

fs::path HostPath(const std::string& relative) {
    return relative.empty() ? Root() : Root() / relative;
}

std::string ScratchDriveRoot() {
    // Takes the first two characters of the root, such as "C:", and appends a backslash.
    return Root().string().substr(0, 2) + "\\";
}

std::string MissingDriveRoot() {
    return "Q:\\";
}

void SetHostReadOnly(const std::string& relative, bool readOnly) {
    // Sets or clears only the read-only bit and keeps the file's other attributes.
    const std::string path = WinPath(relative);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    SetFileAttributesA(path.c_str(), readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                              : attributes & ~FILE_ATTRIBUTE_READONLY);
}

long long HostWriteTime(const std::string& relative) {
    HANDLE file =
        CreateFileA(WinPath(relative).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    // GetFileTime is called only on a valid handle; either failure gives -1.
    const BOOL ok = file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &written);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!ok) {
        return -1;
    }
    // FILETIME counts 100-ns ticks from 1601. Subtracting this count moves the value to 1970, the
    // same base the posix set-up uses.
    constexpr long long TicksFrom1601To1970 = 116444736000000000LL;
    return static_cast<long long>((static_cast<unsigned long long>(written.dwHighDateTime) << 32) |
                                  written.dwLowDateTime) -
           TicksFrom1601To1970;
}

void SetRegistryString(const std::string& key, const std::string& name, const std::string& value) {
    // The size includes the NUL, so "C:\Games\Star" is stored as 14 bytes.
    SetRegistryValue(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void SetRegistryDword(const std::string& key, const std::string& name, DWORD value) {
    // Stores the 4 bytes of value as REG_DWORD.
    SetRegistryValue(key, name, REG_DWORD, &value, sizeof value);
}

} // namespace conformance
