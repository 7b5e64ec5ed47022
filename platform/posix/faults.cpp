// Failures that the surroundings inject into single calls.
//
// Every call below asks the surroundings before it does anything; when told
// to fail it changes nothing and returns the failure value that the
// platform documents for it, with the error that the platform gives for the
// likeliest cause of such a failure on a working machine (a file held open
// by another program such as a virus scanner, a full or vanishing disk, a
// short memory). The table is the one place that says which:
//
//   call                   failure value             error
//   CreateFileA            INVALID_HANDLE_VALUE      ERROR_SHARING_VIOLATION
//   ReadFile               FALSE, 0 bytes read       ERROR_READ_FAULT
//   WriteFile              FALSE, 0 bytes written    ERROR_WRITE_FAULT
//   SetFilePointer         INVALID_SET_FILE_POINTER  ERROR_SEEK
//   GetFileSize            INVALID_FILE_SIZE         ERROR_ACCESS_DENIED
//   SetFileTime            FALSE                     ERROR_ACCESS_DENIED
//   CloseHandle            FALSE (handle is closed)  ERROR_WRITE_FAULT (delayed write lost)
//   GetFileAttributesA     INVALID_FILE_ATTRIBUTES   ERROR_ACCESS_DENIED
//   SetFileAttributesA     FALSE                     ERROR_ACCESS_DENIED
//   DeleteFileA            FALSE                     ERROR_SHARING_VIOLATION
//   MoveFileExA            FALSE                     ERROR_SHARING_VIOLATION
//   GetTempPathA           0                         ERROR_ENVVAR_NOT_FOUND
//   GetTempFileNameA       0                         ERROR_ACCESS_DENIED
//   GetDriveTypeA          DRIVE_UNKNOWN             (none)
//   GetDiskFreeSpaceA      FALSE                     ERROR_NOT_READY
//   GetDiskFreeSpaceExA    FALSE                     ERROR_NOT_READY
//   LoadLibraryA           NULL                      ERROR_NOT_ENOUGH_MEMORY
//   GetProcAddress         NULL                      ERROR_PROC_NOT_FOUND
//   GlobalAlloc            NULL                      ERROR_NOT_ENOUGH_MEMORY
//   GetPrivateProfileBytes the default, as for a file that cannot be opened
//                                                    ERROR_SHARING_VIOLATION
//   MessageBoxW            0                         ERROR_NOT_ENOUGH_MEMORY
//   (the scripted machine, tests/machine)
//   RegOpenKeyExA          ERROR_ACCESS_DENIED as its result (no last error)
//   RegQueryValueExA       ERROR_ACCESS_DENIED as its result (no last error)
//   FindResourceA          NULL                      ERROR_NOT_ENOUGH_MEMORY
//   SizeofResource         0                         ERROR_NOT_ENOUGH_MEMORY
//   LoadResource           NULL                      ERROR_NOT_ENOUGH_MEMORY
//   LockResource           NULL                      (none)
//   FindWindowA            NULL                      ERROR_NOT_ENOUGH_MEMORY
//   FindWindowW            NULL                      ERROR_NOT_ENOUGH_MEMORY
//   DialogBoxParamW        -1                        ERROR_NOT_ENOUGH_MEMORY
//   SHFileOperationA       ERROR_ACCESS_DENIED as its result (no last error)
//   CoInitialize           E_OUTOFMEMORY as its result (no last error)
//
// Not counted: calls that cannot fail on a working machine for the
// arguments the program gives (string calls, wsprintfA, GetLastError,
// GlobalFree, FreeLibrary and RegCloseKey of what it opened, and the window
// calls on the open wizard and its controls, which fail only for a handle
// that names no window).
#include "platform/posix/host.h"
#include "platform/posix/layer.h"

#include <cstring>

namespace {

constexpr DWORD ErrorSeek = 25;                // ERROR_SEEK
constexpr DWORD ErrorReadFault = 30;           // ERROR_READ_FAULT
constexpr DWORD ErrorEnvironmentMissing = 203; // ERROR_ENVVAR_NOT_FOUND
constexpr DWORD OutOfMemory = 0x8007000Eu;     // E_OUTOFMEMORY

struct Failure {
    const char* call;
    DWORD error;
    bool setsLastError;
};

constexpr Failure Failures[] = {
    {"CreateFileA", ERROR_SHARING_VIOLATION, true},
    {"ReadFile", ErrorReadFault, true},
    {"WriteFile", ERROR_WRITE_FAULT, true},
    {"SetFilePointer", ErrorSeek, true},
    {"GetFileSize", ERROR_ACCESS_DENIED, true},
    {"SetFileTime", ERROR_ACCESS_DENIED, true},
    {"CloseHandle", ERROR_WRITE_FAULT, true},
    {"GetFileAttributesA", ERROR_ACCESS_DENIED, true},
    {"SetFileAttributesA", ERROR_ACCESS_DENIED, true},
    {"DeleteFileA", ERROR_SHARING_VIOLATION, true},
    {"MoveFileExA", ERROR_SHARING_VIOLATION, true},
    {"GetTempPathA", ErrorEnvironmentMissing, true},
    {"GetTempFileNameA", ERROR_ACCESS_DENIED, true},
    {"GetDriveTypeA", ERROR_NOT_READY, false},
    {"GetDiskFreeSpaceA", ERROR_NOT_READY, true},
    {"GetDiskFreeSpaceExA", ERROR_NOT_READY, true},
    {"LoadLibraryA", ERROR_NOT_ENOUGH_MEMORY, true},
    {"GetProcAddress", ERROR_PROC_NOT_FOUND, true},
    {"GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, true},
    {"GetPrivateProfileBytes", ERROR_SHARING_VIOLATION, true},
    {"MessageBoxW", ERROR_NOT_ENOUGH_MEMORY, true},
    {"RegOpenKeyExA", ERROR_ACCESS_DENIED, false},
    {"RegQueryValueExA", ERROR_ACCESS_DENIED, false},
    {"FindResourceA", ERROR_NOT_ENOUGH_MEMORY, true},
    {"SizeofResource", ERROR_NOT_ENOUGH_MEMORY, true},
    {"LoadResource", ERROR_NOT_ENOUGH_MEMORY, true},
    {"LockResource", ERROR_NOT_ENOUGH_MEMORY, false},
    {"FindWindowA", ERROR_NOT_ENOUGH_MEMORY, true},
    {"FindWindowW", ERROR_NOT_ENOUGH_MEMORY, true},
    {"DialogBoxParamW", ERROR_NOT_ENOUGH_MEMORY, true},
    {"SHFileOperationA", ERROR_ACCESS_DENIED, false},
    {"CoInitialize", OutOfMemory, false},
};

} // namespace

namespace layer {

DWORD InjectedFailure(const char* call, const char* subject) {
    if (!posix::CurrentSurroundings().CallFails(call, subject)) {
        return ERROR_SUCCESS;
    }
    for (const Failure& failure : Failures) {
        if (std::strcmp(failure.call, call) == 0) {
            if (failure.setsLastError) {
                SetLastError(failure.error);
            }
            return failure.error;
        }
    }
    // A call missing from the table still fails, with a generic error.
    SetLastError(ERROR_ACCESS_DENIED);
    return ERROR_ACCESS_DENIED;
}

} // namespace layer
