// Opening an FA2 package: its header and its directory, looking a member up
// in it, and giving the directory back at the end of the run.
#include "archive/package.h"

#include "archive/decompress.h"
#include "archive/format.h"
#include "common/records.h"

#include <cstring>

// The package image that member data is read from; ExtractPackageMember looks up members in
// PackageDirectory and then reads their bytes here.
PackageImageRecord PackageImage;
// The opened directory as one GlobalAlloc block, the header followed by EntryCount entries;
// ReleasePackage frees it and sets it back to null.
PackageHeader* PackageDirectory;

namespace {

constexpr DWORD EntryBytes = sizeof(PackageEntry);

// Records the failure and returns null.
PackageHeader* Fail(PackageOpenResult* result, PackageOpenFailure failure) {
    result->Failure = failure;
    return nullptr;
}

// A short read counts as a failure, so callers never go on with a partly filled buffer.
int ReadExactly(HANDLE file, void* buffer, DWORD count) {
    DWORD read = 0;
    return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

// The header's claims measured against the package's total length: the magic,
// a directory that starts within the package and an entry count whose
// directory can be allocated and can come from the stored bytes.
PackageOpenFailure CheckHeader(const PackageHeader& header, DWORD total) {
    if (header.Magic != PackageMagic) {
        return PackageWrongMagic;
    }
    // Keeps total - DirectoryOffset below from wrapping around.
    if (header.DirectoryOffset > total) {
        return PackageDirectoryOutside;
    }
    // The product is taken in 64 bits, and the directory block (header plus entries) must fit in
    // 32 bits, so the DWORD sizes in NewDirectory and DecodeEntries cannot wrap.
    ULONGLONG entryBytes = ULONGLONG{EntryBytes} * header.EntryCount;
    if (entryBytes + sizeof(PackageHeader) > 0xFFFFFFFFull) {
        return PackageTooManyEntries;
    }
    DWORD storedBytes = total - header.DirectoryOffset;
    if (header.Flags & DirectoryCompressed) {
        // A compressed directory is refused before any allocation when no block of its stored
        // length could decode to that many entry bytes: 100 stored bytes decode to at most 100 x 8
        // x 282 / 25 = 9024.
        return entryBytes <= MostDecodedBytes(storedBytes) ? PackageOpened
                                                           : PackageDirectoryTooShort;
    }
    // A plain directory must lie wholly within the stored bytes, since it is copied straight from
    // them.
    return entryBytes <= storedBytes ? PackageOpened : PackageDirectoryCut;
}

// A PackageDirectory block for the header, its entries not yet filled.
PackageHeader* NewDirectory(const PackageHeader& header) {
    // The header is copied to the front, and PackageEntries then points just past it.
    auto* directory = static_cast<PackageHeader*>(
        GlobalAlloc(GMEM_FIXED, sizeof(PackageHeader) + EntryBytes * header.EntryCount));
    if (directory) {
        *directory = header;
    }
    return directory;
}

// Decodes a compressed directory into the block's entries; it must fill them
// exactly.
PackageOpenFailure DecodeEntries(PackageHeader* directory, const BYTE* stored, DWORD storedLength,
                                 BlockDecodeResult* decoded) {
    DWORD entryBytes = EntryBytes * directory->EntryCount;
    if (!DecompressBlock(reinterpret_cast<BYTE*>(PackageEntries(directory)), entryBytes, stored,
                         storedLength, decoded)) {
        return PackageDirectoryDamaged;
    }
    // A block that decodes to fewer or more bytes than the entries need is refused, so every entry
    // is filled from the package.
    return decoded->Produced == entryBytes ? PackageOpened : PackageDirectoryWrongSize;
}

// OpenPackageRead's reader over a file: SetFilePointer to the offset (a
// signed distance: an offset of 2 GiB or more cannot be reached), then
// exactly count bytes.
int ReadFileAt(void* context, DWORD offset, BYTE* to, DWORD count) {
    HANDLE file = context;
    return static_cast<LONG>(offset) >= 0 &&
           SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
               INVALID_SET_FILE_POINTER &&
           ReadExactly(file, to, count);
}

} // namespace

// The header is copied out with memcpy, which needs no alignment of data; CheckHeader runs before
// anything is allocated, and every failure after allocation frees the directory.
PackageHeader* OpenPackage(const BYTE* data, DWORD length, PackageOpenResult* result) {
    *result = PackageOpenResult{};
    result->Length = length;
    PackageHeader& header = result->Header;
    if (length < sizeof header) {
        return Fail(result, PackageTooShort);
    }
    std::memcpy(&header, data, sizeof header);
    if (PackageOpenFailure failure = CheckHeader(header, length); failure != PackageOpened) {
        return Fail(result, failure);
    }
    PackageHeader* directory = NewDirectory(header);
    if (!directory) {
        return Fail(result, PackageNoMemory);
    }
    // CheckHeader has already put DirectoryOffset within length.
    const BYTE* stored = data + header.DirectoryOffset;
    if (header.Flags & DirectoryCompressed) {
        PackageOpenFailure failure =
            DecodeEntries(directory, stored, length - header.DirectoryOffset, &result->Block);
        if (failure != PackageOpened) {
            GlobalFree(directory);
            return Fail(result, failure);
        }
    } else {
        // CheckHeader's PackageDirectoryCut test keeps these bytes within length.
        std::memcpy(PackageEntries(directory), stored, EntryBytes * header.EntryCount);
    }
    return directory;
}

// Follows the same steps as OpenPackage, with every byte fetched through read: the header from
// offset 0, then the directory from DirectoryOffset.
PackageHeader* OpenPackageRead(DWORD length, PackageReader read, void* context,
                               PackageOpenResult* result) {
    *result = PackageOpenResult{};
    result->Length = length;
    PackageHeader& header = result->Header;
    if (length < sizeof header) {
        return Fail(result, PackageTooShort);
    }
    if (!read(context, 0, reinterpret_cast<BYTE*>(&header), sizeof header)) {
        return Fail(result, PackageUnreadable);
    }
    if (PackageOpenFailure failure = CheckHeader(header, length); failure != PackageOpened) {
        return Fail(result, failure);
    }
    PackageHeader* directory = NewDirectory(header);
    if (!directory) {
        return Fail(result, PackageNoMemory);
    }
    PackageOpenFailure failure = PackageOpened;
    if (header.Flags & DirectoryCompressed) {
        // The stored block is read into a temporary block and decoded.
        const DWORD storedLength = length - header.DirectoryOffset;
        // The temporary block is freed whether the read or the decode succeeds or fails.
        BYTE* stored = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, storedLength));
        failure = !stored ? PackageNoMemory
                  : read(context, header.DirectoryOffset, stored, storedLength)
                      ? DecodeEntries(directory, stored, storedLength, &result->Block)
                      : PackageUnreadable;
        if (stored) {
            GlobalFree(stored);
        }
    } else if (!read(context, header.DirectoryOffset,
                     reinterpret_cast<BYTE*>(PackageEntries(directory)),
                     EntryBytes * header.EntryCount)) {
        failure = PackageUnreadable;
    }
    if (failure != PackageOpened) {
        GlobalFree(directory);
        return Fail(result, failure);
    }
    return directory;
}

PackageHeader* OpenPackageFile(const char* name, PackageOpenResult* result) {
    *result = PackageOpenResult{};
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(result, PackageUnreadable);
    }
    PackageHeader* directory = nullptr;
    DWORD sizeHigh = 0;
    // A file of 4 GiB or more is refused as PackageTooLarge, since offsets and lengths are DWORDs.
    const DWORD total = GetFileSize(file, &sizeHigh);
    if (total == INVALID_FILE_SIZE) {
        Fail(result, PackageUnreadable);
    } else if (sizeHigh != 0) {
        Fail(result, PackageTooLarge);
    } else {
        directory = OpenPackageRead(total, ReadFileAt, file, result);
    }
    // The handle can be closed here because OpenPackageRead has read everything it needs before it
    // returns.
    CloseHandle(file);
    return directory;
}

// Clearing the pointer makes a second call leave the directory alone; the file at UpdateIniPath is
// deleted on every call.
void ReleasePackage() {
    if (PackageDirectory) {
        GlobalFree(PackageDirectory);
        PackageDirectory = nullptr;
    }
    DeleteFileA(UpdateIniPath);
}

// The comparison ignores case, so two names that differ only in case name the same member.
int SameMemberName(const char* a, const char* b) {
    return lstrcmpiA(a, b) == 0;
}

const PackageEntry* FindPackageMember(const PackageHeader* directory, const char* name,
                                      ULONGLONG* offset) {
    if (directory == nullptr) {
        return nullptr;
    }
    const PackageEntry* entries = PackageEntries(directory);
    // Data begins just after the header, and each member's data starts where the previous one's
    // ends after rounding up: a StoredSize of 37 advances by 48. The running offset is kept in 64
    // bits so that the sum does not wrap.
    ULONGLONG running = sizeof(PackageHeader);
    for (DWORD i = 0; i < directory->EntryCount; ++i) {
        // A name may fill all PackageNameSize bytes with no terminator, so it is copied into a
        // zeroed buffer one byte longer.
        char entryName[PackageNameSize + 1] = {};
        for (int c = 0; c < PackageNameSize && entries[i].Name[c] != '\0'; ++c) {
            entryName[c] = entries[i].Name[c];
        }
        // The first matching entry is returned, so a later entry with an equal name is never
        // found.
        if (SameMemberName(entryName, name)) {
            *offset = running;
            return &entries[i];
        }
        running += AlignedMemberSize(entries[i].StoredSize);
    }
    return nullptr;
}
