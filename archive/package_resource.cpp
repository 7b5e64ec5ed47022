// The package as a resource of the running program.
#include "archive/package.h"

// Looks up the named resource of the given type in module, then loads and locks it; a missing,
// empty, unloadable or unlockable resource gives null and leaves *length unwritten.
const BYTE* FindPackageResource(HMODULE module, LPCSTR name, LPCSTR type, DWORD* length) {
    HRSRC resource = FindResourceA(module, name, type);
    if (!resource) {
        return nullptr;
    }
    DWORD size = SizeofResource(module, resource);
    if (size == 0) {
        return nullptr;
    }
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded) {
        return nullptr;
    }
    const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
    if (!data) {
        return nullptr;
    }
    *length = size;
    return data;
}
