// Windows FILETIME (100-nanosecond ticks since 1601-01-01 UTC) against host
// file times and text.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

uint64_t FileTimeTicks(FILETIME time);
FILETIME FileTimeFromTicks(uint64_t ticks);

// Truncated to 100 ns; empty for a time before 1601 or beyond 64-bit ticks.
std::optional<FILETIME> FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(FILETIME time);

// The file's modification time, to the 100 ns that FILETIME keeps (POSIX:
// the stat time truncated; Windows: GetFileTime). Throws ToolError naming the
// file when it cannot be read or written as a FILETIME. filetime_posix.cpp
// and filetime_windows.cpp hold the two forms.
FILETIME FileModificationTime(const std::string& file);

// UTC ISO 8601, e.g. 2024-05-01T12:34:56Z; a nonzero fraction of a second is
// written with up to seven digits, trailing zeros dropped (…T12:34:56.5Z).
std::string FormatFileTime(FILETIME time);
