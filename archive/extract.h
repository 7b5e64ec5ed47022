// Writing one member of the package to a file.
#pragma once

#include "archive/decompress.h"
#include "archive/package.h"

// Writes the member called name (compared without regard to case; the first
// of equal names) from PackageDirectory/PackageImage to destination, after
// checking that the destination's drive has room for it (skipped when the
// drive's free space cannot be told). A read-only destination is replaced
// (and stays as it was, read-only mark included, when the write fails); a
// folder of that name is left alone. 1 when written, else 0 after the
// message (if any) has been shown; a member whose bytes do not lie in the
// image or do not decode to exactly its Size reports "UPDATE.FA2 is damaged".
int ExtractPackageMember(const char* name, const char* destination);

// What extraction does at a destination whose GetFileAttributesA is
// attributes: nothing is there, a file is replaced (a read-only one after
// its mark is cleared), or a folder of that name stays and nothing is written.
enum DestinationAction {
    DestinationCreated,
    DestinationReplaced,
    DestinationReadOnlyReplaced,
    DestinationFolderInTheWay,
};
DestinationAction ActionAtDestination(DWORD attributes);

// Why a member's data cannot be had.
enum MemberDataFailure {
    MemberDataRead = 0,
    MemberOutsideImage,    // its stored bytes do not lie within the image
    MemberSizesDiffer,     // stored plain, with a StoredSize other than its Size
    MemberSizeBeyondBlock, // a Size that no block of StoredSize bytes decodes to
    MemberNoMemory,        // the decode block could not be allocated
    MemberBlockDamaged,    // the block does not decode (Block tells how)
    MemberBlockShort,      // the block decodes to fewer than Size bytes
};

// What one call of ReadMemberData did.
struct MemberDataResult {
    MemberDataFailure Failure; // MemberDataRead on success
    BlockDecodeResult Block;   // for a compressed member whose block was decoded: how
};

// The Size bytes of entry, whose stored bytes begin at offset in the package
// image of imageLength bytes: straight from the image for a plain member,
// else decoded into *block (a GlobalAlloc block the caller frees, null
// otherwise). Null when they cannot be had; *result tells why.
const BYTE* ReadMemberData(const BYTE* image, DWORD imageLength, const PackageEntry* entry,
                           ULONGLONG offset, HGLOBAL* block, MemberDataResult* result);

// ReadMemberData's checks of entry against a package image of imageLength
// bytes, before any of its bytes are read: where its stored bytes lie, and
// sizes that they cannot hold. MemberDataRead (0) when it passes them.
MemberDataFailure CheckMemberPlace(DWORD imageLength, const PackageEntry* entry, ULONGLONG offset);

// ReadMemberData as a stream: the same checks, then the entry's StoredSize
// stored bytes pulled from stream->Read and its Size bytes given to
// stream->Write, a plain member copied and a compressed one decoded through
// buffers (DecompressBlockStream). 1 when all Size bytes were written; else
// 0 and *result tells why, as ReadMemberData would (a Read that gives out
// before a plain member's bytes is MemberOutsideImage); the bytes before a
// damaged code have been written.
int StreamMemberData(DWORD imageLength, const PackageEntry* entry, ULONGLONG offset,
                     const BlockStream* stream, BlockStreamBuffers* buffers,
                     MemberDataResult* result);

// Writes length bytes to path through a temporary file in the same folder,
// which replaces path only once the new content is complete (and stamped
// with timestamp as all three file times, when given). On failure path is
// untouched and the temporary file is gone. 1 on success.
int WriteWholeFile(const char* path, const void* data, DWORD length, const FILETIME* timestamp);
