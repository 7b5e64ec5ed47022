// The entries of "UPDATE.INI" that an update run selects for the install
// variant, and the check it makes of them before it writes anything.
#pragma once

#include "common/services.h"
#include "updater/update_description.h"

#include <cstdint>

// The update entries that apply to the install variant, rebuilt by each run.
struct UpdateListRecord {
    int32_t Count;
    PathBuffer Path[UpdateListCapacity];      // relative to the install folder
    int32_t NamePosition[UpdateListCapacity]; // index of the member name in Path
    int32_t KeyNumber[UpdateListCapacity];    // NN of its key "UpdateFileNN"
};
extern UpdateListRecord UpdateList;

// The copy entries that apply to the install variant, rebuilt by each run.
struct CopyListRecord {
    int32_t Count;
    PathBuffer Path[CopyListCapacity];    // relative to the disc root and the install folder
    int32_t DiscNumber[CopyListCapacity]; // 0: no disc is searched
    int32_t KeyNumber[CopyListCapacity];  // NN of its key "CopyFileNN"
};
extern CopyListRecord CopyList;
// Disc number of a copy entry whose disc prefix is not a digit.
constexpr int32_t UnknownDisc = -1;

// The entries of "UPDATE.INI" at UpdateIniPath that apply to
// InstallRecord.InstMode, into UpdateList and CopyList (each count set to 0
// first), read from number 00 up to the first missing or empty key.
void SelectUpdateEntries();
void SelectCopyEntries();

// The first entry that the run refuses before it writes anything.
struct RefusedEntryRecord {
    EntryList List;      // UpdateFileList or CopyFileList
    int32_t KeyNumber;   // NN of its key
    int32_t Slot;        // its place in UpdateList or CopyList
    EntryRefusal Reason; // never EntryAccepted
};

// The run's verdict on each selected entry, slot by slot.
struct EntryCheckRecord {
    EntryRefusal Update[UpdateListCapacity];
    EntryRefusal Copy[CopyListCapacity];
};

// Checks every entry of UpdateList and CopyList against the install folder
// (InstallRecord.InstPath), as the run does before it writes.
void CheckSelectedEntries(EntryCheckRecord* check);
// The check the run makes before it writes: 1 when every entry is accepted;
// else 0 with the first one refused (UpdateList before CopyList) in *refused.
int FindRefusedEntry(RefusedEntryRecord* refused);

// The destination of an entry's path: InstPath joined with it (a PathBuffer
// with the second NUL of a shell list).
void InstallDestination(const char* path, char* destination);
// 1 when OverwriteOnly passes an update entry over: its destination (whose
// GetFileAttributesA is attributes) is not there, or is a folder.
int PassedOverByOverwriteOnly(DWORD attributes);

// Writes every UpdateList member into the install folder (with OverwriteOnly,
// only where a file is there already), as the run does once no entry is
// refused. 0 after the error box of the first that fails; members written
// before stay.
int WriteUpdateEntries(int overwriteOnly);
