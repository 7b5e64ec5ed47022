// How much of its 32-bit address space UPDATE.EXE needs for its package,
// and the two sizes fa2 holds an update to: lint warns above the safe size,
// build refuses beyond the largest. docs/performance.md ("The largest
// update") has the measurements behind them (scripts/bench-largest.sh).
//
// The program holds two things at once: the package, which the loader
// reads whole into memory with the image at start (the image's sections are
// not page-aligned in the file, so they are copied, not mapped), and, while
// a compressed member is written, that member decoded into one GlobalAlloc
// block of its Size. A stored member is written from the image itself. Both
// must fit, each in one piece, in the 2 GiB of a program that is not
// large-address-aware, between the system's DLLs and its own allocations.
#pragma once

#include "archive/package.h"

#include <cstdint>
#include <span>
#include <string>

// Up to this, packages of every kind applied under Wine with room to spare.
inline constexpr uint64_t SafeUpdateBytes = 1024ull << 20;
// Beyond this the program cannot load or cannot apply the update.
inline constexpr uint64_t LargestUpdateBytes = 1536ull << 20;

struct UpdateSize {
    uint64_t packageBytes = 0;
    uint64_t largestDecoded = 0; // the largest compressed member's Size; 0 when none is
    std::string largestLabel;    // that member as messages name it (MemberLabel)
    // packageBytes is the most that a folder's package can take (every member
    // stored plain), not the size of a package made.
    bool upTo = false;

    // What the program holds at once at the most.
    uint64_t Held() const { return packageBytes + largestDecoded; }
};

// The size of a package of packageBytes bytes with these entries.
UpdateSize SizeOfUpdate(uint64_t packageBytes, std::span<const PackageEntry> entries);

// The size of the package in these bytes, its directory read as the
// program reads it; a package that does not open counts its bytes alone.
UpdateSize SizeOfPackage(std::span<const uint8_t> package);

// The figures in words: "the program holds N bytes at once: the package's
// N bytes and the largest compressed member, NAME, decoded (N bytes)".
std::string UpdateSizeText(const UpdateSize& size);

// Why fa2 build refuses an update of this size, or empty when it is within
// LargestUpdateBytes.
std::string UpdateSizeRefusal(const UpdateSize& size);
