// The update run's entry selection from a fuzzed UPDATE.INI: the bytes become
// the file on the scripted drive, and SelectUpdateEntries and
// SelectCopyEntries form UpdateList and CopyList for several install
// variants. Each list is checked against the keys read straight from the
// profile reader, with the prefixes taken apart here; then the check that
// the run makes before it writes (CheckSelectedEntries, FindRefusedEntry)
// judges every selected entry in two install folders, and every entry it
// accepts must join to the folder whole.
#include "common/services.h"
#include "settings/profile.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/machine/machine.h"
#include "updater/process_records.h"
#include "updater/update_description.h"
#include "updater/update_entries.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Install variants to select for: the digits a prefix names most, and one
// that the blank before a comma names.
const int32_t Variants[] = {0, 1, 9, ' ' - '0'};

// The values of "Pattern00".."Pattern15" up to the first missing or empty one.
// A value whose first byte is a NUL is empty, however many bytes follow it.
std::vector<std::string> ListValues(const char* pattern) {
    std::vector<std::string> values;
    for (int n = 0; n < 16; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, pattern, n);
        PathBuffer value = {};
        if (GetPrivateProfileBytes("UPDATE", key, "", value, sizeof value, UpdateIniPath) == 0 ||
            value[0] == '\0') {
            break;
        }
        values.emplace_back(value);
    }
    return values;
}

// The entry of a value for the variant, or false when it names another.
bool ForVariant(const std::string& value, int32_t variant, std::string& entry) {
    if (value.size() >= 2 && value[1] == ',') {
        if (static_cast<uint8_t>(value[0]) - '0' != variant) {
            return false;
        }
        entry = value.substr(2);
        return true;
    }
    entry = value;
    return true;
}

// After the last backslash that is not the second byte of a double-byte
// character; 0 without one.
int32_t NamePosition(const std::string& entry) {
    int32_t position = 0;
    for (size_t i = 0; i < entry.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(entry[i]))) {
            ++i;
        } else if (entry[i] == '\\') {
            position = static_cast<int32_t>(i + 1);
        }
    }
    return position;
}

// The install folders the entries are checked against: a short one and one
// that leaves little room, so that the length rule is met from both sides.
const char* const InstallFolders[] = {"C:\\Games\\Starlight",
                                      "C:\\Program Files\\Hoshizora Soft\\"
                                      "Starlight Promise Deluxe Edition With A Very Long Folder "
                                      "Name That Takes Most Of The Room A Path Has On This "
                                      "Platform Before The Update Writes Into It"};

// The pre-write check and the join agree: an entry that the check lets
// through joins to the folder whole, never to the unusable path or a cut one.
void CheckAcceptedJoin(const char* folder, const char* entry) {
    PathBuffer joined;
    InstallDestination(entry, joined);
    fuzz::Require(std::string(joined) == std::string(folder) + "\\" + entry,
                  "an entry that passes the check joins to its folder whole");
}

// The run's check of the selection in each install folder: every accepted
// entry joins whole, and FindRefusedEntry names the first refused one,
// update entries before copy entries.
void CheckBeforeWriting() {
    for (const char* folder : InstallFolders) {
        lstrcpyA(InstallRecord.InstPath, folder);
        EntryCheckRecord check;
        CheckSelectedEntries(&check);
        RefusedEntryRecord refused;
        const int accepted = FindRefusedEntry(&refused);
        bool refusalSeen = false;
        const auto judge = [&](EntryList list, int32_t slot, EntryRefusal refusal, const char* path,
                               int32_t keyNumber) {
            if (refusal == EntryAccepted) {
                CheckAcceptedJoin(folder, path);
                return;
            }
            if (!refusalSeen) {
                refusalSeen = true;
                fuzz::Require(!accepted && refused.List == list && refused.Slot == slot &&
                                  refused.KeyNumber == keyNumber && refused.Reason == refusal,
                              "FindRefusedEntry names the first entry the check refuses");
            }
        };
        for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
            judge(UpdateFileList, slot, check.Update[slot], UpdateList.Path[slot],
                  UpdateList.KeyNumber[slot]);
        }
        for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
            judge(CopyFileList, slot, check.Copy[slot], CopyList.Path[slot],
                  CopyList.KeyNumber[slot]);
        }
        fuzz::Require(refusalSeen == !accepted,
                      "FindRefusedEntry refuses exactly when the check refuses an entry");
    }
}

bool Terminated(const PathBuffer& text) {
    return std::memchr(text, 0, sizeof text) != nullptr;
}

void CheckUpdateList(const std::vector<std::string>& values, int32_t variant) {
    int32_t slot = 0;
    for (size_t number = 0; number < values.size(); ++number) {
        const std::string& value = values[number];
        std::string entry;
        if (!ForVariant(value, variant, entry)) {
            continue;
        }
        fuzz::Require(slot < UpdateList.Count, "every update entry for the variant is selected");
        fuzz::Require(Terminated(UpdateList.Path[slot]) && entry == UpdateList.Path[slot],
                      "an update entry is its value after the variant prefix");
        fuzz::Require(UpdateList.NamePosition[slot] == NamePosition(entry),
                      "the member name starts after the entry's last backslash");
        fuzz::Require(UpdateList.KeyNumber[slot] == static_cast<int32_t>(number),
                      "an update entry keeps its key's number");
        ++slot;
    }
    fuzz::Require(slot == UpdateList.Count, "no update entry is selected twice or made up");
}

void CheckCopyList(const std::vector<std::string>& values, int32_t variant) {
    int32_t slot = 0;
    for (size_t number = 0; number < values.size(); ++number) {
        const std::string& value = values[number];
        std::string entry;
        if (!ForVariant(value, variant, entry)) {
            continue;
        }
        int32_t disc = 0;
        std::string path = entry;
        if (entry.size() >= 2 && entry[1] == ':') {
            const bool digit = entry[0] >= '0' && entry[0] <= '9';
            disc = digit ? entry[0] - '0' : UnknownDisc;
            path = digit ? entry.substr(2) : entry;
        }
        fuzz::Require(slot < CopyList.Count, "every copy entry for the variant is selected");
        fuzz::Require(Terminated(CopyList.Path[slot]) && path == CopyList.Path[slot],
                      "a copy entry's path follows its prefixes");
        fuzz::Require(CopyList.DiscNumber[slot] == disc, "a copy entry's disc is its digit");
        fuzz::Require(CopyList.KeyNumber[slot] == static_cast<int32_t>(number),
                      "a copy entry keeps its key's number");
        ++slot;
    }
    fuzz::Require(slot == CopyList.Count, "no copy entry is selected twice or made up");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    machine::Machine& machine = machine::TheMachine();
    machine.Reset();
    const auto root = fuzz::FreshFolder("drive");
    machine.MapDrive('C', root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    machine::Machine& machine = machine::TheMachine();
    fuzz::WriteFile(machine.HostPath("C:\\") / "UPDATE.INI", data, size);
    ResetProcessRecords();
    std::strcpy(UpdateIniPath, "C:\\UPDATE.INI");
    MissingKeyQuiet = 1;
    const std::vector<std::string> updateValues = ListValues("UpdateFile%02i");
    const std::vector<std::string> copyValues = ListValues("CopyFile%02i");
    machine.boxes.clear();
    for (int32_t variant : Variants) {
        InstallRecord.InstMode = variant;
        SelectUpdateEntries();
        SelectCopyEntries();
        CheckUpdateList(updateValues, variant);
        CheckCopyList(copyValues, variant);
        CheckBeforeWriting();
    }
    fuzz::Require(machine.boxes.empty(), "the selection shows no message");
    machine.ForgetObservations();
    return 0;
}
