// What a POSIX process sets up for the Win32 layer: the host folder that each
// drive letter stands for, and what the process meets beyond its own files (a
// user who answers message boxes, the drives' kind and free space, limits of
// memory and disk). Unless told otherwise the layer is a plain process: no
// user, the host's own disks, no limits. The tests' scripted machine
// replaces that through SetSurroundings.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace posix {

// Drive letter (either case) -> host folder that holds the drive's root.
void MapDrive(char letter, const std::filesystem::path& hostRoot);
// Host path of a Windows path (case-insensitive for components that exist);
// empty when its drive is not mapped.
std::filesystem::path HostPath(const std::string& windowsPath);

struct DriveSpace {
    uint64_t freeToCaller;
    uint64_t total;
};

class Surroundings {
  public:
    virtual ~Surroundings() = default;
    // MessageBoxW's answer, given its texts in code page 932. A plain
    // process has nobody to ask: it writes "caption: text" (UTF-8) to
    // standard error and answers IDOK.
    virtual int AnswerMessageBox(HWND owner, const char* text, const char* caption, UINT style);
    // GetTempPathA's folder; empty (a plain process) makes it fail.
    virtual std::string TempPath() { return {}; }
    // GetDriveTypeA of a mapped drive.
    virtual UINT DriveType(char /*letter*/) { return DRIVE_FIXED; }
    // The free-space figures of a mapped drive; none: the host file system's.
    virtual std::optional<DriveSpace> SpaceOf(char /*letter*/) { return std::nullopt; }
    // GetProcAddress finds GetDiskFreeSpaceExA, and the call works.
    virtual bool DiskFreeSpaceExFound() { return true; }
    virtual bool DiskFreeSpaceExWorks() { return true; }
    // LoadLibraryA and FreeLibrary of kernel32 happened.
    virtual void LibraryLoaded() {}
    virtual void LibraryFreed() {}
    // GlobalAlloc may give a block of this size.
    virtual bool MayAllocate(SIZE_T /*bytes*/) { return true; }
    // The number of live GlobalAlloc blocks changed by delta.
    virtual void BlocksInUseChanged(int /*delta*/) {}
    // WriteFile on a handle opened for this host file fails.
    virtual bool WriteFails(const std::filesystem::path& /*host*/) { return false; }
    // Every fallible call of the layer and of the machine asks this first,
    // naming itself and, where it has one, the path or name it is given
    // (null otherwise). True makes this one call fail as the platform fails
    // it: the failure value and last error of layer::InjectedFailure.
    virtual bool CallFails(const char* /*call*/, const char* /*subject*/) { return false; }
    // Of `bytes` that WriteFile is about to store, how many still fit on the
    // disk; fewer makes it store those and fail with ERROR_DISK_FULL.
    virtual DWORD BytesThatFit(DWORD bytes) { return bytes; }
};

// Null: a plain process again.
void SetSurroundings(Surroundings* surroundings);
Surroundings& CurrentSurroundings();

// As at process start: every file closed, every GlobalAlloc block freed, no
// drive mapped, temporary names from the start, no last error.
void ResetProcess();

} // namespace posix
