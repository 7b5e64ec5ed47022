// Writing one member of the package to a file.
#include "archive/extract.h"

#include "archive/decompress.h"
#include "archive/format.h"
#include "archive/package.h"
#include "common/messages.h"
#include "common/services.h"

// 1 when the destination's drive has room for size bytes, or when its free
// space cannot be told (a path without a drive letter).
static int HasRoomFor(const char* destination, DWORD size) {
    PathBuffer drive = {};
    drive[0] = destination[0];
    if (drive[0] != '\0') {
        drive[1] = destination[1];
    }
    ULONGLONG freeToCaller, totalBytes;
    if (!QueryDiskSpace(drive, &freeToCaller, &totalBytes, nullptr)) {
        return 1;
    }
    DWORD freeLow = static_cast<DWORD>(freeToCaller);
    if ((freeToCaller >> 32) != 0 || size <= freeLow) {
        return 1;
    }
    PathBuffer message;
    wsprintfA(message, MemberSpaceMessage, drive, size - freeLow);
    ShowUpdateError(message);
    return 0;
}

// Records why the data cannot be had and returns null.
static const BYTE* NoData(MemberDataResult* result, MemberDataFailure failure) {
    result->Failure = failure;
    return nullptr;
}

MemberDataFailure CheckMemberPlace(DWORD imageLength, const PackageEntry* entry, ULONGLONG offset) {
    if (offset + entry->StoredSize > imageLength) {
        return MemberOutsideImage;
    }
    if (!(entry->EntryFlags & MemberCompressed)) {
        return entry->Size == entry->StoredSize ? MemberDataRead : MemberSizesDiffer;
    }
    // A Size that no block of StoredSize bytes can decode to is damage, told
    // before a block of that size (up to 4 GiB) is asked for.
    return entry->Size > MostDecodedBytes(entry->StoredSize) ? MemberSizeBeyondBlock
                                                             : MemberDataRead;
}

const BYTE* ReadMemberData(const BYTE* image, DWORD imageLength, const PackageEntry* entry,
                           ULONGLONG offset, HGLOBAL* block, MemberDataResult* result) {
    *result = MemberDataResult{};
    *block = nullptr;
    if (MemberDataFailure failure = CheckMemberPlace(imageLength, entry, offset)) {
        return NoData(result, failure);
    }
    const BYTE* stored = image + offset;
    if (!(entry->EntryFlags & MemberCompressed)) {
        return stored;
    }
    *block = GlobalAlloc(GMEM_FIXED, entry->Size);
    if (*block == nullptr) {
        return NoData(result, MemberNoMemory);
    }
    BYTE* decoded = static_cast<BYTE*>(*block);
    if (!DecompressBlock(decoded, entry->Size, stored, entry->StoredSize, &result->Block)) {
        return NoData(result, MemberBlockDamaged);
    }
    if (result->Block.Produced != entry->Size) {
        return NoData(result, MemberBlockShort);
    }
    return decoded;
}

int StreamMemberData(DWORD imageLength, const PackageEntry* entry, ULONGLONG offset,
                     const BlockStream* stream, BlockStreamBuffers* buffers,
                     MemberDataResult* result) {
    *result = MemberDataResult{};
    if (MemberDataFailure failure = CheckMemberPlace(imageLength, entry, offset)) {
        result->Failure = failure;
        return 0;
    }
    if (!(entry->EntryFlags & MemberCompressed)) {
        for (DWORD left = entry->Size; left > 0;) {
            const DWORD got = stream->Read(stream->Context, buffers->Input,
                                           left < StreamInputBytes ? left : StreamInputBytes);
            if (got == 0) {
                result->Failure = MemberOutsideImage;
                return 0;
            }
            stream->Write(stream->Context, buffers->Input, got);
            left -= got;
        }
        return 1;
    }
    if (!DecompressBlockStream(entry->Size, stream, buffers, &result->Block)) {
        result->Failure = MemberBlockDamaged;
        return 0;
    }
    if (result->Block.Produced != entry->Size) {
        result->Failure = MemberBlockShort;
        return 0;
    }
    return 1;
}

// The member's Size bytes from the PackageImage (see ReadMemberData); null
// after the message when they cannot be had.
static const BYTE* MemberData(const PackageEntry* entry, ULONGLONG offset, HGLOBAL* block) {
    MemberDataResult result;
    const BYTE* data =
        ReadMemberData(PackageImage.Data, PackageImage.Length, entry, offset, block, &result);
    if (data == nullptr) {
        ShowUpdateError(result.Failure == MemberNoMemory ? NoMemoryMessage : PackageDamagedMessage);
    }
    return data;
}

DestinationAction ActionAtDestination(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return DestinationCreated;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return DestinationFolderInTheWay;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) ? DestinationReadOnlyReplaced
                                                  : DestinationReplaced;
}

int ExtractPackageMember(const char* name, const char* destination) {
    ULONGLONG offset = 0;
    const PackageEntry* entry = FindPackageMember(PackageDirectory, name, &offset);
    if (entry == nullptr) {
        ShowUpdateError(MemberMissingMessage);
        return 0;
    }
    if (!HasRoomFor(destination, entry->Size)) {
        return 0;
    }

    HGLOBAL block = nullptr;
    int result = 0;
    const BYTE* data = MemberData(entry, offset, &block);
    if (data != nullptr) {
        DWORD attributes = GetFileAttributesA(destination);
        switch (ActionAtDestination(attributes)) {
        case DestinationCreated:
        case DestinationReplaced:
            result = WriteWholeFile(destination, data, entry->Size, &entry->Timestamp);
            break;
        case DestinationReadOnlyReplaced:
            SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
            result = WriteWholeFile(destination, data, entry->Size, &entry->Timestamp);
            // A failed write leaves the old file as it was, its marks included.
            if (!result) {
                SetFileAttributesA(destination, attributes);
            }
            break;
        case DestinationFolderInTheWay:
            break;
        }
    }
    if (block != nullptr) {
        GlobalFree(block);
    }
    return result;
}

// The folder that holds path, up to and including its last separator (found
// by stepping over double-byte pairs), or the drive ("C:") of a drive and a
// bare name. 0 for a path without either, which names no folder to write
// in, and for one too long to be a path.
static int FolderOf(const char* path, char* folder) {
    int length = lstrlenA(path);
    if (length >= PathBufferSize) {
        return 0;
    }
    int end = 0;
    for (const char* p = path; *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\' || *p == '/') {
            end = static_cast<int>(p - path) + 1;
        }
    }
    if (end == 0 && length >= 2 && path[1] == ':') {
        end = 2;
    }
    if (end == 0) {
        return 0;
    }
    for (int i = 0; i < end; ++i) {
        folder[i] = path[i];
    }
    folder[end] = '\0';
    return 1;
}

// Creates path (a fresh temporary file) with the data and the timestamp.
static int WriteNewFile(const char* path, const void* data, DWORD length,
                        const FILETIME* timestamp) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD written = 0;
    int result = WriteFile(file, data, length, &written, nullptr) && written == length;
    if (result && timestamp != nullptr) {
        result = SetFileTime(file, timestamp, timestamp, timestamp) ? 1 : 0;
    }
    if (!CloseHandle(file)) {
        result = 0;
    }
    return result;
}

// The new content goes to a temporary file beside path first and replaces
// path in one step only when it is complete: a failed write never leaves the
// old file damaged, and never leaves the temporary file behind.
int WriteWholeFile(const char* path, const void* data, DWORD length, const FILETIME* timestamp) {
    PathBuffer folder;
    char temporary[MAX_PATH];
    if (!FolderOf(path, folder) || GetTempFileNameA(folder, "UPD", 0, temporary) == 0) {
        return 0;
    }
    if (WriteNewFile(temporary, data, length, timestamp) &&
        MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        return 1;
    }
    DeleteFileA(temporary);
    return 0;
}
