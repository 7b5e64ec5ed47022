// Where each member's bytes lie and how they decode.
#pragma once

#include "archive/decompress.h"
#include "tools/fa2/package/package_file.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct PackageMember {
    PackageEntry entry;
    uint64_t offset; // first stored byte, derived from the entries before it
};

// Offsets in directory order: 16, then each StoredSize raised to 16 bytes.
std::vector<PackageMember> LayOutMembers(const std::vector<PackageEntry>& entries);

// The end of the data area: where the directory belongs.
uint64_t DataAreaEnd(const std::vector<PackageMember>& members);

// What went wrong in a failed decode: "block ended early at output offset
// 1234", and likewise "decodes past its size", "match reaches before the
// start" and "decoder fault (not damage of the block)".
std::string BlockFailureText(const BlockDecodeResult& result);

// Takes a member's decoded bytes, piece by piece in order.
using MemberBytesTaker = std::function<void(std::span<const uint8_t>)>;

// Gives the member's Size bytes to take, in pieces, as the program's reader
// gives them (StreamMemberData: a compressed member decoded through a fixed
// window, never whole) and returns empty, or returns why it gives none:
// stored bytes past the end of the package, a plain member whose StoredSize
// differs from Size, or a compressed block that does not decode to Size
// (with the kind of damage and where; the bytes before it have been given).
// For a compressed member, *blockLength (when given) receives how many
// stored bytes its block takes up to its end marker.
std::string ReadMember(const PackageFile& file, const PackageMember& member,
                       const MemberBytesTaker& take, DWORD* blockLength = nullptr);
