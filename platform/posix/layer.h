// Shared inside the POSIX Win32 layer: code page 932 text helpers, the
// mapping of Windows paths onto the drive table, errno translation, and what
// ResetProcess drops. The scripted machine of the tests uses it too.
#pragma once

#include "platform/cp932_chars.h"
#include "platform/win32.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace layer {

// ---- Code page 932 text ----

using cp932::CharBytes;
using cp932::CompareNoCase;
using cp932::EqualsNoCase;
using cp932::IsLead;
// Number of characters (a double-byte pair counts once).
size_t CharCount(std::string_view text);
// The last character is a backslash (not a trail byte 0x5C).
bool EndsInBackslash(std::string_view text);
// A text of the wide calls in code page 932, the form of the layer's and
// the machine's records; a unit without a code page 932 character is '?'.
std::string Cp932FromWide(LPCWSTR text);

// ---- Paths ----

// A Windows path resolved onto the host. `host` is empty when the path
// cannot name a host file; `error` then says why.
struct HostName {
    std::filesystem::path host;
    DWORD error = ERROR_SUCCESS;
};
HostName ResolvePath(const char* windowsPath);
// The drive letter (upper case) of a drive text "X:", "X:\" or "X:/", or 0.
char DriveOfRoot(const char* root);
// Drive letter (upper case) -> host folder of its root.
std::map<char, std::filesystem::path>& DriveRoots();
void UnmapAllDrives();
// ASCII case-insensitive comparison of host paths (UTF-8).
bool SameHostPath(const std::filesystem::path& a, const std::filesystem::path& b);

// ---- Host files ----

DWORD ErrorFromErrno(int error);
// A file without the owner's write bit is read-only, as Windows shows it.
bool IsReadOnly(const struct stat& status);
// A handle of the layer has this host file open.
bool IsOpen(const struct stat& status);

// ---- Injected failures (faults.cpp) ----

// Asks the surroundings whether this call fails now (see
// posix::Surroundings::CallFails). If so, sets the last error that the
// platform gives for a failure of this call and returns it (nonzero; the
// registry calls return it as their result); else returns ERROR_SUCCESS and
// leaves the last error alone.
DWORD InjectedFailure(const char* call, const char* subject = nullptr);

// ---- Process reset (posix::ResetProcess) ----

void CloseAllFiles();
void FreeAllGlobalBlocks();
void ResetTempFileNames();

} // namespace layer
