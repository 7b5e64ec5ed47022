// Writing whole FA2 packages (tools and tests only).
#pragma once

#include "archive/compress.h"
#include "archive/package.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PackageMemberSource {
    std::string name; // code page 932, at most 14 bytes
    std::vector<uint8_t> data;
    FILETIME timestamp{};
    bool compress = true;
};

// Lays out header, members (16-byte aligned, zero fill) and the directory,
// compressed unless plainDirectory. Members are compressed with `writer`
// (the directory always greedily), on `threads` workers at once that take
// members in turn (0: one per core); the package is the same for any number
// of them. memberDone, when given, is called with each member once its block
// is made (or at once for a member stored plain), one call at a time. Throws
// std::invalid_argument for a name that is empty or longer than 14 bytes, or
// a package beyond 32-bit offsets.
std::vector<uint8_t>
WritePackage(const std::vector<PackageMemberSource>& members, bool plainDirectory,
             BlockWriter writer = BlockWriter::Greedy, unsigned threads = 1,
             const std::function<void(const PackageMemberSource&)>& memberDone = {});
