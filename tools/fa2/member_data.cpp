/*
 * Lays package members out from their directory entries and reads a member's bytes whole into a
 * vector. LayOutMembers places the first member right after PackageHeader and each next one at the
 * previous member's aligned end. DataAreaEnd gives where the directory should begin. ReadMember
 * checks the member against the header's DirectoryOffset, copies plain members, and decodes
 * compressed ones with DecompressBlock. Each failure becomes text, with BlockFailureText
 * describing decoder failures.
 */
#include "tools/fa2/member_data.h"

#include "archive/decompress.h"
#include "archive/format.h"

namespace {

// In 64 bits, so that a damaged StoredSize near 4 GiB cannot wrap around.
uint64_t AlignedEnd(const PackageMember& member) {
    return member.offset + AlignedMemberSize(member.entry.StoredSize);
}

} // namespace

std::vector<PackageMember> LayOutMembers(const std::vector<PackageEntry>& entries) {
    std::vector<PackageMember> members;
    // The first member starts right after the header.
    uint64_t offset = sizeof(PackageHeader);
    for (const PackageEntry& entry : entries) {
        members.push_back({entry, offset});
        // Each offset depends on the member before it, so entry order is offset order.
        offset = AlignedEnd(members.back());
    }
    return members;
}

uint64_t DataAreaEnd(const std::vector<PackageMember>& members) {
    // With no members the data area ends where the header does.
    return members.empty() ? sizeof(PackageHeader) : AlignedEnd(members.back());
}

std::string BlockFailureText(const BlockDecodeResult& result) {
    // A Failure value not listed below leaves kind empty, giving only " at output offset N".
    const char* kind = "";
    switch (result.Failure) {
    case BlockDecoded:
        return "decoded";
    case BlockOverCapacity:
        kind = "decodes past its size";
        break;
    case BlockEndedEarly:
        kind = "block ended early";
        break;
    case BlockDistanceBeforeStart:
        kind = "match reaches before the start";
        break;
    case BlockDecoderFault:
        kind = "decoder fault (not damage of the block)";
        break;
    }
    return std::string(kind) + " at output offset " + std::to_string(result.FailureOffset);
}

std::string ReadMember(const PackageFile& file, const PackageMember& member,
                       std::vector<uint8_t>& data, DWORD* blockLength) {
    const PackageEntry& entry = member.entry;
    // The bound is the header's DirectoryOffset, not the file length; the sum is taken in 64 bits.
    if (member.offset + entry.StoredSize > file.header.DirectoryOffset) {
        return "its stored bytes (" + std::to_string(entry.StoredSize) + " at offset " +
               std::to_string(member.offset) + ") run past the directory at offset " +
               std::to_string(file.header.DirectoryOffset);
    }
    const uint8_t* stored = file.bytes.data() + member.offset;
    if ((entry.EntryFlags & MemberCompressed) == 0) {
        if (entry.StoredSize != entry.Size) {
            return "stored plain, but its stored size " + std::to_string(entry.StoredSize) +
                   " differs from its size " + std::to_string(entry.Size);
        }
        data.assign(stored, stored + entry.Size);
        return {};
    }
    // Rejected before allocating a buffer larger than the stored bytes could decode to.
    if (entry.Size > MostDecodedBytes(entry.StoredSize)) {
        return "its size " + std::to_string(entry.Size) + " is more than " +
               std::to_string(entry.StoredSize) + " compressed bytes can hold";
    }
    // Widening keeps Size + 1 from wrapping to 0 at the largest DWORD; the capacity given to the
    // decoder stays Size.
    data.resize(uint64_t{entry.Size} + 1);
    BlockDecodeResult decoded;
    // Any return other than 1 is treated as damage.
    if (DecompressBlock(data.data(), entry.Size, stored, entry.StoredSize, &decoded) != 1) {
        return "its compressed data is damaged (does not decode to " + std::to_string(entry.Size) +
               " bytes): " + BlockFailureText(decoded);
    }
    // A successful decode can still produce fewer bytes than Size.
    if (decoded.Produced != entry.Size) {
        return "its compressed data decodes to " + std::to_string(decoded.Produced) +
               " bytes, not " + std::to_string(entry.Size);
    }
    // Drops the extra byte allocated above.
    data.resize(entry.Size);
    // Set only for a compressed member that decoded in full.
    if (blockLength != nullptr) {
        *blockLength = decoded.Consumed;
    }
    return {};
}
