// The FA2 package: header and directory records, opening a package from a
// file or from memory, the package resource, and its release.
#pragma once

#include "archive/decompress.h"
#include "archive/format.h"
#include "platform/win32.h"

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "FA2 records are little-endian");

constexpr DWORD PackageMagic = 0x00324146; // the bytes "FA2" and a NUL
constexpr DWORD DirectoryCompressed = 0x1; // PackageHeader::Flags
constexpr BYTE MemberStored = 0x01;        // PackageEntry::EntryFlags of a plain member
constexpr BYTE MemberCompressed = 0x02;    // PackageEntry::EntryFlags bit
constexpr int PackageNameSize = 15;        // name field; names hold at most 14 bytes
constexpr int UpdateResourceId = 102;
constexpr const char* UpdateResourceType = "UPDATE";

struct PackageHeader {
    DWORD Magic;
    DWORD Flags;
    DWORD DirectoryOffset;
    DWORD EntryCount;
};

struct PackageEntry {
    char Name[PackageNameSize];
    BYTE EntryFlags;
    FILETIME Timestamp;
    DWORD Size;
    DWORD StoredSize;
};

static_assert(sizeof(PackageHeader) == 16);
static_assert(sizeof(PackageEntry) == 32);

// A PackageDirectory is one GlobalAlloc block: the header as stored, then
// EntryCount entries, decompressed.
inline PackageEntry* PackageEntries(PackageHeader* directory) {
    return reinterpret_cast<PackageEntry*>(directory + 1);
}
inline const PackageEntry* PackageEntries(const PackageHeader* directory) {
    return reinterpret_cast<const PackageEntry*>(directory + 1);
}

// Stored size raised to the next multiple of MemberAlignment: the step from
// one member's data to the next (modulo 2^32; AlignedMemberSize has 64 bits).
inline DWORD AlignedStoredSize(DWORD storedSize) {
    return static_cast<DWORD>(AlignedMemberSize(storedSize));
}

// The whole package as one read-only block (the locked resource).
struct PackageImageRecord {
    const BYTE* Data;
    DWORD Length;
};

extern PackageImageRecord PackageImage;
extern PackageHeader* PackageDirectory;

// Why a package does not open.
enum PackageOpenFailure : DWORD {
    PackageOpened = 0,
    PackageUnreadable,         // the file cannot be opened, sized, positioned or read
    PackageTooLarge,           // the file has 4 GiB or more
    PackageTooShort,           // fewer bytes than a header
    PackageWrongMagic,         // the first four bytes are not "FA2" and a NUL
    PackageDirectoryOutside,   // DirectoryOffset lies past the end
    PackageTooManyEntries,     // 16 + 32 x EntryCount does not fit 32 bits
    PackageDirectoryCut,       // a plain directory runs past the end
    PackageDirectoryTooShort,  // a compressed directory too short to hold EntryCount entries
    PackageDirectoryDamaged,   // the compressed directory does not decode (Block tells how)
    PackageDirectoryWrongSize, // it decodes to another size than EntryCount entries
    PackageNoMemory,           // the directory block could not be allocated
};

// What one call of OpenPackage or OpenPackageFile did.
struct PackageOpenResult {
    PackageOpenFailure Failure; // PackageOpened on success
    DWORD Length;               // the package's length in bytes, where it was measured
    PackageHeader Header;       // as stored, where 16 bytes were read
    BlockDecodeResult Block;    // for a compressed directory that was decoded: how
};

// The resource's bytes, or null; *length is written only on success.
const BYTE* FindPackageResource(HMODULE module, LPCSTR name, LPCSTR type, DWORD* length);

// Opens the package of length bytes at data, or the package file called
// name. Returns a GlobalAlloc block (the header as stored, then EntryCount
// entries) that the caller frees with GlobalFree, or null when the package
// cannot be read or its header or directory does not fit it; *result tells
// which. Nothing stays allocated or open after a failure.
PackageHeader* OpenPackage(const BYTE* data, DWORD length, PackageOpenResult* result);
PackageHeader* OpenPackageFile(const char* name, PackageOpenResult* result);

// Fills count bytes at to with the package's bytes from offset on; 0 when
// they cannot be read.
typedef int (*PackageReader)(void* context, DWORD offset, BYTE* to, DWORD count);

// OpenPackage of a package of length bytes that read gives, reading its
// header and then only its directory's stored bytes (from DirectoryOffset
// to the end for a compressed directory, into a temporary block); a read
// that fails is PackageUnreadable. OpenPackageFile reads a file so.
PackageHeader* OpenPackageRead(DWORD length, PackageReader read, void* context,
                               PackageOpenResult* result);

// Frees PackageDirectory (if any), sets it null, and deletes UpdateIniPath.
void ReleasePackage();

// The package's rule for a member name: the two names are equal as wholes,
// compared as lstrcmpiA compares them (without regard to letter case).
int SameMemberName(const char* a, const char* b);

// The first entry of directory whose name is name by SameMemberName, with
// *offset where its stored bytes begin (from 16, each entry before it raised
// to 16 bytes, summed in 64 bits); null when there is none.
const PackageEntry* FindPackageMember(const PackageHeader* directory, const char* name,
                                      ULONGLONG* offset);
