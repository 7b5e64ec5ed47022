// Windows FILETIME (100-nanosecond ticks since 1601-01-01 UTC) against host
// file times.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

constexpr uint64_t FileTimeTicksPerSecond = 10'000'000;
constexpr int64_t SecondsFrom1601To1970 = 11'644'473'600;

uint64_t FileTimeTicks(FILETIME time);
FILETIME FileTimeFromTicks(uint64_t ticks);

// Truncated to 100 ns; empty for a time before 1601 or beyond 64-bit ticks.
std::optional<FILETIME> FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(FILETIME time);

// The file's modification time, to the 100 ns that FILETIME keeps (POSIX:
// the stat time truncated; Windows: GetFileTime). Throws ToolError naming the
// file when it cannot be read or written as a FILETIME.
FILETIME FileModificationTime(const std::string& file);
