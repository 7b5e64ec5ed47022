// The keys and value forms of "UPDATE.INI", the update description.
//
// Section [UPDATE] holds two lists of 16 keys each, read from number 00
// upward until the first missing or empty key:
//   UpdateFile00..15  "[v,]path"     a member written to InstPath\path
//   CopyFile00..15    "[v,][d:]path" a file or folder copied from disc d
// v is an install variant digit, d a disc digit. Values are read with
// ReadProfileString("UPDATE", key, PathBuffer, PathBufferSize, UpdateIniPath).
#pragma once

#include "common/records.h"

#include <cstdint>

// The update description's name as a member of the package, and the installed
// setup description's in the install folder.
constexpr const char* UpdateIniName = "UPDATE.INI";
constexpr const char* SetupIniName = "SETUP.INI";

constexpr int UpdateListCapacity = 16; // UpdateFile00 .. UpdateFile15
constexpr int CopyListCapacity = 16;   // CopyFile00 .. CopyFile15

// The two lists of [UPDATE]: "UpdateFile%02i" and "CopyFile%02i".
enum EntryList { UpdateFileList, CopyFileList };

// Key names "UpdateFile%02i" and "CopyFile%02i" for number 0..15; key is a
// 1024-byte text buffer.
void FormatUpdateFileKey(char* key, int number);
void FormatCopyFileKey(char* key, int number);
// The key name of the list's entry `number`.
void FormatListKey(char* key, EntryList list, int number);

// A list value whose second character is a comma carries a variant prefix:
// 1 and *variant its first byte (0..255) minus '0'. 0 for a value without.
int VariantPrefix(const char* value, int32_t* variant);

// The entry that a list value holds for the install variant (InstMode): a
// value with a variant prefix applies only to the variant it names, and
// yields the text after the comma; a value without applies to every variant
// and yields the whole value. Null: the value names another variant and is
// passed over.
const char* EntryForVariant(const char* value, int32_t installVariant);

// Splits a copy entry (after any variant prefix) into its disc number and
// path. A second character ':' makes the first the disc digit: 1 and the
// disc 0..9 (0: no disc to search) with path after the colon. Without the
// prefix: 1, disc 0 and the whole entry. A character before the colon that is
// not a digit names no disc: 0, disc and path are left alone, and the entry
// must be refused.
int SplitDiscPrefix(const char* entry, int32_t& disc, const char*& path);

// The member name of an update entry's path: the part after its last
// backslash (stepping over code page 932 double-byte characters, whose
// second byte may be 0x5C, whatever the system's ANSI code page), or the
// whole path when it has none.
const char* MemberNameOf(const char* path);

// Values that only "UPDATE.INI" gives; empty when its key is absent.
extern PathBuffer GameTitleA;     // a second window title of the running game
extern PathBuffer InstallVersion; // the version shown in WindowTitle

// The two sections of "UPDATE.INI".
constexpr const char* UpdateIniSetupSection = "SETUP";
constexpr const char* UpdateIniUpdateSection = "UPDATE";

// The two switches of [UPDATE].
constexpr const char* RequiredDiskSpaceKey = "RequiredDiskSpace";
constexpr const char* OverwriteOnlyKey = "OverwriteOnly";

// One [UPDATE] value of "UPDATE.INI" at UpdateIniPath into a PathBuffer; 0
// when missing or empty.
int ReadUpdateValue(const char* key, char* value);

// The installed game's registry key under HKEY_CURRENT_USER, from
// CompanyName and GameDir.
constexpr const char* InstallKeyFormat = "Software\\%s\\%s";

// The four required [SETUP] keys of "UPDATE.INI", in the order they are read.
constexpr int UpdateIdentityKeyCount = 4;
extern const char* const UpdateIdentityKeys[UpdateIdentityKeyCount];

// The four required [SETUP] keys of "UPDATE.INI" at UpdateIniPath into
// SetupDescription; 0 at the first one missing, after its message.
int ReadUpdateIdentity();
// The two optional [SETUP] keys of "UPDATE.INI", read after the four.
constexpr const char* GameTitleAKey = "GameTitleA";
constexpr const char* InstallVersionKey = "InstallVersion";

// GameTitleA and InstallVersion; each stays empty when its key is absent.
void ReadUpdateOnlyValues();

// Entry `number` of a list: key receives the key's name (a 1024-byte text),
// value its value (a PathBuffer). 0 when the key is missing or empty, which
// ends the list. Otherwise 1, with entry the text after any variant prefix,
// or null when the value names another install variant and is passed over.
int ReadListEntry(EntryList list, int number, char* key, char* value, const char*& entry);

// A number key of [UPDATE] as strtol reads it, clamped to 32 bits; 0 when the
// key is missing or empty.
int32_t ReadUpdateNumber(const char* key);
// RequiredDiskSpace as the unsigned count of bytes it stands for; 0: no check.
uint32_t ReadRequiredDiskSpace();
// 1 when OverwriteOnly holds a number other than 0.
int ReadOverwriteOnly();

// Why the update run refuses an entry before it writes anything.
enum EntryRefusal {
    EntryAccepted = 0,
    // The path, joined to a folder and written, would reach another file
    // than the one it names, a device, or a shorter path than the one asked
    // for (CheckEntryPath):
    EntryRooted,             // "\x", "/x", "\\server\share\x": not below the folder
    EntryDrive,              // "C:x", "C:\x": a drive letter and a colon
    EntryClimbsOut,          // a ".." component, also with more dots or blanks
    EntryStream,             // any other ':' ("x.dat:s"), an alternate data stream
    EntryEmptyComponent,     // two separators together, one at the end, or no path
    EntryDeviceName,         // CON, PRN, AUX, NUL, COM1-9, LPT1-9 as a component
    EntryTrailingDotOrBlank, // a component ending in '.' or ' ' (dropped)
    EntryBadCharacter,       // < > " | ? * or a control byte
    EntryTooLong,            // the join does not fit a PathBuffer, or leaves no
                             // room for a temporary file beside it
    // A copy entry besides:
    EntrySourceTooLong, // joined to a disc's drive, its path does not fit
    EntryDiscNotDigit,  // its disc prefix is not a digit
    EntryNoDiscBefore,  // no disc, and no entry before it searches one: no drive to copy from
};

// The refusal as a phrase that follows the entry's quoted path, such as
// "leaves the install folder" (English: for the tools that explain the
// program). Empty for EntryAccepted.
const char* EntryRefusalText(EntryRefusal reason);

// Checks an entry's path (after its prefixes) for being joined to folder
// with AppendPathComponent and written there. Components are split at either
// separator; double-byte characters are stepped over, so a trail byte 0x5C
// or 0x7C is part of its character. The first problem met from the left is
// the result; the length is checked last. EntryAccepted when nothing is wrong.
EntryRefusal CheckEntryPath(const char* path, const char* folder);

// The room that a member's temporary file needs beside it: the folder it is
// written in (with its separator) has at most this many bytes, as the
// platform's temporary file naming requires.
constexpr int TemporaryFolderLimit = MAX_PATH - 14;
