// HKEY_CURRENT_USER, read only, from machine.registry. Key paths and value
// names are found without regard to case; a key exists when a stored key
// equals it or lies below it. Open keys are handles of the layer; a subkey
// may also be opened below an open key.
#include "platform/posix/layer.h"
#include "tests/machine/machine.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// Maps each handle value handed out by RegOpenKeyExA to the full key path below HKEY_CURRENT_USER,
// joined with backslashes. An empty path stands for HKEY_CURRENT_USER itself. RegCloseKey and
// CloseAllKeys are the only code that removes entries.
std::map<uintptr_t, std::string>& OpenKeys() {
    static std::map<uintptr_t, std::string> keys;
    return keys;
}

// Handles start at 0x2000 and step by 4, so the first open gets 0x2000 and the second 0x2004.
// Closing never lowers the counter, so a closed handle's value is not handed out again.
uintptr_t NextKey = 0x2000;

// A stored key equals `path` or lies below it.
bool KeyExists(const std::string& path) {
    for (const auto& [key, values] : machine::TheMachine().registry) {
        if (layer::EqualsNoCase(key, path)) {
            return true;
        }
        // Checking the size first keeps the index in range, and the backslash test accepts only
        // whole path components. With "Software\Hoshizora Soft\STARLIGHT" stored, "Software"
        // exists because the next character is a backslash, but "Software\Hoshizora" does not,
        // because the next character is a space.
        if (key.size() > path.size() && key[path.size()] == '\\' &&
            layer::EqualsNoCase(std::string_view(key).substr(0, path.size()), path)) {
            return true;
        }
    }
    return false;
}

// Null for HKEY_CURRENT_USER, for a closed handle and for any value this file never handed out.
const std::string* KeyPath(HKEY key) {
    const auto it = OpenKeys().find(reinterpret_cast<uintptr_t>(key));
    return it == OpenKeys().end() ? nullptr : &it->second;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM /*access*/, PHKEY result) {
    // The injected failure is checked before the handle is, so it wins even for an invalid key;
    // its nonzero code is the result.
    if (const DWORD error = layer::InjectedFailure("RegOpenKeyExA", subKey)) {
        return static_cast<LONG>(error);
    }
    std::string path;
    if (key != HKEY_CURRENT_USER) {
        const std::string* parent = KeyPath(key);
        if (parent == nullptr) {
            return static_cast<LONG>(ERROR_INVALID_HANDLE);
        }
        path = *parent;
    }
    // A null or empty subKey opens a second handle to the same key.
    if (subKey != nullptr && subKey[0] != '\0') {
        if (!path.empty()) {
            path += '\\';
        }
        path += subKey;
    }
    // The root path skips the lookup, so HKEY_CURRENT_USER opens even when the registry is empty.
    // On failure `*result` is left unwritten.
    if (!path.empty() && !KeyExists(path)) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    const uintptr_t handle = NextKey;
    NextKey += 4;
    OpenKeys()[handle] = path;
    *result = reinterpret_cast<HKEY>(handle);
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Needs an exact key match: a key that exists only because a deeper key is stored has no values. A
// null valueName searches for the empty name.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
    if (const DWORD error = layer::InjectedFailure("RegQueryValueExA", valueName)) {
        return static_cast<LONG>(error);
    }
    const std::string* path = KeyPath(key);
    if (path == nullptr) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (data != nullptr && dataSize == nullptr) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    const std::string_view name = valueName == nullptr ? "" : valueName;
    const auto& machine = machine::TheMachine();
    // Every stored key that equals the path case-insensitively is searched in map order, and the
    // first value whose name matches wins.
    for (const auto& [keyPath, values] : machine.registry) {
        if (!layer::EqualsNoCase(keyPath, *path)) {
            continue;
        }
        for (const auto& [valuePath, bytes] : values) {
            if (!layer::EqualsNoCase(valuePath, name)) {
                continue;
            }
            // The type stays REG_BINARY unless registryTypes has an entry under the stored
            // spellings of this key and value.
            if (type != nullptr) {
                *type = REG_BINARY;
                const auto typesOfKey = machine.registryTypes.find(keyPath);
                if (typesOfKey != machine.registryTypes.end()) {
                    const auto found = typesOfKey->second.find(valuePath);
                    if (found != typesOfKey->second.end()) {
                        *type = found->second;
                    }
                }
            }
            const auto size = static_cast<DWORD>(bytes.size());
            // With a 4-byte value and `*dataSize` of 2, the size becomes 4, ERROR_MORE_DATA is
            // returned and nothing is copied. With null data, the call only reports the size.
            if (data != nullptr && *dataSize < size) {
                *dataSize = size;
                return static_cast<LONG>(ERROR_MORE_DATA);
            }
            if (data != nullptr && size != 0) {
                std::memcpy(data, bytes.data(), size);
            }
            if (dataSize != nullptr) {
                *dataSize = size;
            }
            return static_cast<LONG>(ERROR_SUCCESS);
        }
    }
    // A missing key and a missing value both give this code.
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegCloseKey(HKEY key) {
    // A second close, or closing HKEY_CURRENT_USER, finds nothing to erase. Subkey handles keep
    // working after their parent closes, because each one stores its full path.
    if (OpenKeys().erase(reinterpret_cast<uintptr_t>(key)) == 0) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

namespace machine {

void CloseAllKeys() {
    // NextKey is left as it is, so handles from later runs still differ from earlier ones.
    OpenKeys().clear();
}

} // namespace machine
