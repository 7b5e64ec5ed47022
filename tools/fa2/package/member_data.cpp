/*
 * Lays package members out from their directory entries and streams a member's decoded bytes to a
 * callback. It uses the archive's StreamMemberData instead of decoding into one vector.
 * MemberStream holds the read position and the count of stored bytes left. ReadStored feeds the
 * decoder from the PackageFile, and TakeDecoded hands each decoded piece to the caller's
 * MemberBytesTaker. MemberDataFailureText turns the result's failure kind into text, which is
 * empty when the member was read.
 */
#include "tools/fa2/package/member_data.h"

#include "archive/extract.h"
#include "archive/format.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// In 64 bits, so that a damaged StoredSize near 4 GiB cannot wrap around.
uint64_t AlignedEnd(const PackageMember& member) {
    return member.offset + AlignedMemberSize(member.entry.StoredSize);
}

} // namespace

std::vector<PackageMember> LayOutMembers(const std::vector<PackageEntry>& entries) {
    std::vector<PackageMember> members;
    // The first member starts right after the header, and each next one starts at the aligned end
    // of the one before it.
    uint64_t offset = sizeof(PackageHeader);
    for (const PackageEntry& entry : entries) {
        members.push_back({entry, offset});
        offset = AlignedEnd(members.back());
    }
    return members;
}

uint64_t DataAreaEnd(const std::vector<PackageMember>& members) {
    // With no members the data area ends where the header does.
    return members.empty() ? sizeof(PackageHeader) : AlignedEnd(members.back());
}

std::string BlockFailureText(const BlockDecodeResult& result) {
    // A Failure value not listed below leaves kind empty.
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

namespace {

// Why the program's reader does not give a member's data, in words.
std::string MemberDataFailureText(const PackageFile& file, const PackageMember& member,
                                  const MemberDataResult& result) {
    const PackageEntry& entry = member.entry;
    switch (result.Failure) {
    case MemberDataRead:
        return {};
    case MemberOutsideImage:
        // Unlike the vector-based check, the bound here is the package's length.
        return "its stored bytes (" + std::to_string(entry.StoredSize) + " at offset " +
               std::to_string(member.offset) + ") run past the end of the package (" +
               std::to_string(file.length) + " bytes)";
    case MemberSizesDiffer:
        return "stored plain, but its stored size " + std::to_string(entry.StoredSize) +
               " differs from its size " + std::to_string(entry.Size);
    case MemberSizeBeyondBlock:
        return "its size " + std::to_string(entry.Size) + " is more than " +
               std::to_string(entry.StoredSize) + " compressed bytes can hold";
    case MemberNoMemory:
        return "there is not enough memory to decode its " + std::to_string(entry.Size) + " bytes";
    case MemberBlockDamaged:
        return "its compressed data is damaged (does not decode to " + std::to_string(entry.Size) +
               " bytes): " + BlockFailureText(result.Block);
    case MemberBlockShort:
        return "its compressed data decodes to " + std::to_string(result.Block.Produced) +
               " bytes, not " + std::to_string(entry.Size);
    }
    // Reached only for a Failure value not listed above.
    return "its data cannot be read";
}

} // namespace

namespace {

// The member's stored bytes from the package, and its decoded bytes to the
// caller.
struct MemberStream {
    const PackageFile* file;
    // The package offset of the next stored byte to give.
    uint64_t next;
    // Stored bytes still to give; at 0, ReadStored returns 0.
    uint64_t left;
    const MemberBytesTaker* take;
};

DWORD ReadStored(void* context, BYTE* to, DWORD room) {
    auto& stream = *static_cast<MemberStream*>(context);
    // Never more than the decoder's room or the stored bytes left.
    const auto count = static_cast<DWORD>(std::min<uint64_t>(room, stream.left));
    stream.file->Read(stream.next, to, count);
    stream.next += count;
    stream.left -= count;
    return count;
}

void TakeDecoded(void* context, const BYTE* from, DWORD count) {
    (*static_cast<MemberStream*>(context)->take)({from, count});
}

} // namespace

std::string ReadMember(const PackageFile& file, const PackageMember& member,
                       const MemberBytesTaker& take, DWORD* blockLength) {
    const PackageEntry& entry = member.entry;
    // Stored bytes are read only where the checks have placed them in the
    // package.
    const bool placed = CheckMemberPlace(file.length, &entry, member.offset) == MemberDataRead;
    // When the place check fails, left starts at 0, so ReadStored reads nothing from the package.
    MemberStream source = {&file, member.offset, placed ? entry.StoredSize : 0u, &take};
    const BlockStream stream = {ReadStored, TakeDecoded, &source};
    const auto buffers = std::unique_ptr<BlockStreamBuffers>(new BlockStreamBuffers);
    MemberDataResult result;
    // *blockLength is set only when streaming succeeded and the member is compressed.
    if (StreamMemberData(file.length, &entry, member.offset, &stream, buffers.get(), &result) &&
        blockLength != nullptr && (entry.EntryFlags & MemberCompressed) != 0) {
        *blockLength = result.Block.Consumed;
    }
    // Empty text when the result is MemberDataRead.
    return MemberDataFailureText(file, member, result);
}
