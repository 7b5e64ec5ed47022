// The profile reader that the program uses on every platform
// (GetPrivateProfileBytes in win32.h): the platform reader's rules over the
// file's own bytes. Each platform form supplies the reading of the file.
#pragma once

#include "platform/win32.h"

#include <optional>
#include <string>

namespace profile {

// The file's bytes; none when it cannot be read, with the reason as the last
// error.
typedef std::optional<std::string> (*FileReader)(LPCSTR fileName);

// GetPrivateProfileBytes over the file that readFile gives.
DWORD ReadString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                 LPCSTR fileName, FileReader readFile);

} // namespace profile
