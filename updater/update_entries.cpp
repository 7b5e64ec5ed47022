// Selecting the entries of "UPDATE.INI" for the install variant, and
// checking them before anything is written.
#include "updater/update_entries.h"

#include "archive/extract.h"
#include "common/messages.h"
#include "settings/profile.h"

UpdateListRecord UpdateList;
CopyListRecord CopyList;

// Entries of other install variants are passed over without taking a slot, so Count can fall
// behind n and KeyNumber keeps n to name the key: with InstMode 0, UpdateFile00 "1,a.dat" and
// UpdateFile01 "b.dat" give one slot, "b.dat" with KeyNumber 1.
void SelectUpdateEntries() {
    char key[TextBufferSize];
    PathBuffer value;
    UpdateList.Count = 0;
    for (int n = 0; n < UpdateListCapacity; ++n) {
        const char* entry = nullptr;
        if (!ReadListEntry(UpdateFileList, n, key, value, entry)) {
            return;
        }
        if (entry == nullptr) {
            continue;
        }
        int32_t slot = UpdateList.Count;
        lstrcpyA(UpdateList.Path[slot], entry);
        // The offset is taken on the slot's own copy of the path, so it indexes the text stored in
        // Path.
        UpdateList.NamePosition[slot] =
            static_cast<int32_t>(MemberNameOf(UpdateList.Path[slot]) - UpdateList.Path[slot]);
        UpdateList.KeyNumber[slot] = n;
        UpdateList.Count = slot + 1;
    }
}

void SelectCopyEntries() {
    char key[TextBufferSize];
    PathBuffer value;
    CopyList.Count = 0;
    for (int n = 0; n < CopyListCapacity; ++n) {
        const char* entry = nullptr;
        if (!ReadListEntry(CopyFileList, n, key, value, entry)) {
            return;
        }
        if (entry == nullptr) {
            continue;
        }
        int32_t slot = CopyList.Count;
        int32_t disc = 0;
        const char* path = entry;
        // A disc prefix that is not a digit leaves path as the whole entry and marks the slot
        // UnknownDisc, so the check refuses it instead of the list silently losing it.
        if (!SplitDiscPrefix(entry, disc, path)) {
            disc = UnknownDisc;
        }
        lstrcpyA(CopyList.Path[slot], path);
        CopyList.DiscNumber[slot] = disc;
        CopyList.KeyNumber[slot] = n;
        CopyList.Count = slot + 1;
    }
}

// A copy entry is refused when its path does not fit the install folder,
// when it must fit a drive root as its source and does not, when its disc
// prefix is not a digit, or when it has no disc and no entry before it
// searches one (discSearched), so that no drive is known to copy from.
static EntryRefusal CheckCopyEntry(int32_t slot, int discSearched) {
    const char* path = CopyList.Path[slot];
    int32_t disc = CopyList.DiscNumber[slot];
    // This is tested first, since the stored path still holds the bad prefix.
    if (disc == UnknownDisc) {
        return EntryDiscNotDigit;
    }
    EntryRefusal refusal = CheckEntryPath(path, InstallRecord.InstPath);
    if (refusal != EntryAccepted) {
        return refusal;
    }
    // "A:" has the length of every drive FindDisc returns, so a failure here means the source
    // would not fit on whichever drive holds the disc.
    if (CheckEntryPath(path, "A:") != EntryAccepted) {
        return EntrySourceTooLong;
    }
    // A disc 0 entry copies from the drive an earlier entry found; with none before it, there is
    // no drive.
    return disc == 0 && !discSearched ? EntryNoDiscBefore : EntryAccepted;
}

void CheckSelectedEntries(EntryCheckRecord* check) {
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        check->Update[slot] = CheckEntryPath(UpdateList.Path[slot], InstallRecord.InstPath);
    }
    int discSearched = 0;
    for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
        check->Copy[slot] = CheckCopyEntry(slot, discSearched);
        // This is updated after the check, so an entry never counts as its own earlier search:
        // "2:x" then "y" are both accepted, while "y" alone gets EntryNoDiscBefore.
        discSearched = discSearched || CopyList.DiscNumber[slot] != 0;
    }
}

int FindRefusedEntry(RefusedEntryRecord* refused) {
    EntryCheckRecord check;
    CheckSelectedEntries(&check);
    // The whole UpdateList is scanned before CopyList, so a refused update entry is reported ahead
    // of any refused copy entry.
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        if (check.Update[slot] != EntryAccepted) {
            *refused = {UpdateFileList, UpdateList.KeyNumber[slot], slot, check.Update[slot]};
            return 0;
        }
    }
    for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
        if (check.Copy[slot] != EntryAccepted) {
            *refused = {CopyFileList, CopyList.KeyNumber[slot], slot, check.Copy[slot]};
            return 0;
        }
    }
    return 1;
}

void InstallDestination(const char* path, char* destination) {
    destination[0] = '\0';
    lstrcpyA(destination, InstallRecord.InstPath);
    AppendPathComponent(destination, path);
}

int PassedOverByOverwriteOnly(DWORD attributes) {
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int WriteUpdateEntries(int overwriteOnly) {
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        const char* path = UpdateList.Path[slot];
        PathBuffer destination;
        InstallDestination(path, destination);
        // With OverwriteOnly, a member is written only where a file already exists; an absent
        // destination or a folder is skipped.
        if (overwriteOnly && PassedOverByOverwriteOnly(GetFileAttributesA(destination))) {
            continue;
        }
        // The member is looked up by its bare name, the part after the last backslash, but written
        // to the full joined path.
        if (!ExtractPackageMember(path + UpdateList.NamePosition[slot], destination)) {
            ShowUpdateError(WriteFailedMessage);
            return 0;
        }
    }
    return 1;
}
