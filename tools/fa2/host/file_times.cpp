// FILETIME (100-nanosecond ticks since 1601-01-01 UTC) against the host's
// file times.
#include "tools/fa2/host/file_times.h"

#include <limits>

uint64_t FileTimeTicks(FILETIME time) {
    // The high word is shifted up 32 bits and joined with the low word.
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

FILETIME FileTimeFromTicks(uint64_t ticks) {
    // The casts keep the low 32 bits for the first field and the high 32 bits for the second.
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

std::optional<FILETIME> FileTimeFromTimespec(const timespec& time) {
    // The last whole second whose ticks, plus any fraction, still fit 64 bits.
    constexpr int64_t LatestSeconds =
        static_cast<int64_t>(std::numeric_limits<uint64_t>::max() / FileTimeTicksPerSecond) - 1 -
        SecondsFrom1601To1970;
    const int64_t seconds = static_cast<int64_t>(time.tv_sec);
    // The lower bound is 1601, tick zero; LatestSeconds leaves one second spare for a fraction of
    // up to 9,999,999 ticks.
    if (seconds < -SecondsFrom1601To1970 || seconds > LatestSeconds) {
        return std::nullopt;
    }
    const uint64_t ticks =
        static_cast<uint64_t>(seconds + SecondsFrom1601To1970) * FileTimeTicksPerSecond +
        static_cast<uint64_t>(time.tv_nsec) / 100;
    return FileTimeFromTicks(ticks);
}

timespec TimespecFromFileTime(FILETIME time) {
    const uint64_t ticks = FileTimeTicks(time);
    timespec result{};
    // Whole seconds are taken before shifting the epoch, so times before 1970 give a negative
    // tv_sec.
    result.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / FileTimeTicksPerSecond) -
                                        SecondsFrom1601To1970);
    // The leftover ticks times 100 give the nanoseconds back.
    result.tv_nsec = static_cast<long>(ticks % FileTimeTicksPerSecond * 100);
    return result;
}
