// The installed game's "SETUP.INI": read and validated key by key.
#include "settings/setup_description.h"

#include "common/messages.h"
#include "settings/profile.h"

// Filled by LoadSetupDescription; fields of optional keys get their defaults there, except
// AdditionalUninstallCount, which an absent key leaves as it was.
SetupDescriptionRecord SetupDescription;
// Why the last LoadSetupDescription ended and at which key; reset to SetupAccepted with an empty
// key at the start of each load.
SetupFailureRecord SetupFailure;

// Notes why the parse ends, at which key, and returns 0.
static int Refuse(SetupRefusal reason, const char* key) {
    SetupFailure.Reason = reason;
    lstrcpyA(SetupFailure.Key, key);
    return 0;
}

// A required key; its miss ends the parse.
static int ReadRequired(const char* key, char* buffer, DWORD size) {
    // ReadSetupString has already shown its missing-key box unless MissingKeyQuiet is set; Refuse
    // returns 0, so a miss makes the whole expression 0.
    return ReadSetupString(key, buffer, size) || Refuse(SetupKeyMissing, key);
}

// A value that gives too few names or fields ends the parse with its message.
static int ShowKeyError(SetupRefusal reason, const char* key) {
    char message[TextBufferSize];
    wsprintfA(message, SetupKeyErrorMessage, key);
    ShowSetupError(message);
    return Refuse(reason, key);
}

static int ReadRequiredTexts() {
    SetupDescriptionRecord& d = SetupDescription;
    // The chain stops at the first missing key, so SetupFailure.Key names the first absent one in
    // this order.
    return ReadRequired("CompanyName", d.CompanyName, PathBufferSize) &&
           ReadRequired("GameTitle", d.GameTitle, PathBufferSize) &&
           ReadRequired("GameDir", d.GameDir, PathBufferSize) &&
           ReadRequired("GameExe", d.GameExe, PathBufferSize) &&
           ReadRequired("UninstExe", d.UninstExe, PathBufferSize);
}

static int ReadSetupBmps(char* list) {
    SetupDescriptionRecord& d = SetupDescription;
    if (!ReadRequired("SetupBmp", list, TextBufferSize)) {
        return 0;
    }
    char* cursor = list;
    int count = 0;
    // Stops at the end of the value, at an empty item, or at capacity, whichever comes first. For
    // "a.bmp,b.bmp" count is 2, SetupBmpLast 1 and SetupBmp[2] is emptied.
    while (count < SetupBmpCapacity && NextListToken(d.SetupBmp[count], cursor)) {
        ++count;
    }
    if (count == 0) {
        ShowSetupError(SetupBmpErrorMessage);
        return Refuse(SetupListEmpty, "SetupBmp");
    }
    // The empty slot after the last name exists only when the list did not fill every slot.
    if (count < SetupBmpCapacity) {
        d.SetupBmp[count][0] = '\0';
    }
    d.SetupBmpLast = count - 1;
    return 1;
}

static int ReadInstallSelect(int j, char* key, char* list) {
    SetupDescriptionRecord& d = SetupDescription;
    wsprintfA(key, "InstallTitle%i", j);
    if (!ReadRequired(key, d.InstallTitle[j], PathBufferSize)) {
        return 0;
    }
    wsprintfA(key, "InstallFiles%i", j);
    if (!ReadRequired(key, list, TextBufferSize)) {
        return 0;
    }
    // NextListToken sets DiscIndex only on a "d:" prefix, so a prefix carries over to the tokens
    // after it: "1:a,b,2:c" gives discs 1, 1, 2. The reset gives 0 to files before the first
    // prefix.
    DiscIndex = 0;
    d.SelectUsesDiscs[j] = 0;
    d.InstallFileCount[j] = 0;
    char* cursor = list;
    // Tokens beyond InstallFileCapacity are not read; a full list leaves no empty slot after its
    // last file.
    for (int k = 0; k < InstallFileCapacity; ++k) {
        if (!NextListToken(d.InstallFiles[j][k], cursor)) {
            if (k == 0) {
                // The message and SetupFailure.Key carry the numbered key, such as
                // "InstallFiles0".
                return ShowKeyError(SetupListEmpty, key);
            }
            d.InstallFiles[j][k][0] = '\0';
            break;
        }
        d.InstallFileCount[j] = k + 1;
        d.InstallFileDisc[j][k] = DiscIndex;
        if (DiscIndex != 0) {
            d.SelectUsesDiscs[j] = 1;
        }
    }
    return 1;
}

static int ReadShortcut(int j, char* key, char* list) {
    PathBuffer* fields = SetupDescription.Shortcut[j];
    wsprintfA(key, "Shortcut%i", j);
    // The first two fields are required and the third is optional, so "a,b" is accepted with an
    // empty third field.
    if (!ReadRequired(key, list, PathBufferSize)) {
        return 0;
    }
    char* cursor = list;
    if (!NextListToken(fields[0], cursor) || !NextListToken(fields[1], cursor)) {
        return ShowKeyError(SetupFieldsMissing, key);
    }
    if (!NextListToken(fields[2], cursor)) {
        fields[2][0] = '\0';
    }
    return 1;
}

// A required count, refused with overMessage above capacity, then one
// numbered entry for each number below it (none for 0 or less).
static int ReadCountedEntries(const char* countKey, int32_t& count, int capacity,
                              const char* overMessage, int (*readEntry)(int, char*, char*),
                              char* key, char* list) {
    // Only an absent or empty value fails; a zero or negative count is accepted and reads no
    // entries.
    if (!ReadSetupInteger(countKey, count)) {
        return Refuse(SetupKeyMissing, countKey);
    }
    if (count > capacity) {
        ShowSetupError(overMessage);
        return Refuse(SetupCountOver, countKey);
    }
    // Every entry writes into the same key and list buffers, so each value is parsed before the
    // next is read.
    for (int j = 0; j < count; ++j) {
        if (!readEntry(j, key, list)) {
            return 0;
        }
    }
    return 1;
}

static int ReadRequiredKeys(char* key, char* list) {
    SetupDescriptionRecord& d = SetupDescription;
    // Installs are read before shortcuts, so a failure in an install entry leaves the shortcut
    // keys unread.
    return ReadRequiredTexts() && ReadSetupBmps(list) &&
           ReadCountedEntries("InstallSelects", d.InstallSelects, InstallSelectCapacity,
                              InstallSelectsOverMessage, ReadInstallSelect, key, list) &&
           ReadCountedEntries("Shortcuts", d.Shortcuts, ShortcutCapacity, ShortcutsOverMessage,
                              ReadShortcut, key, list);
}

static void ReadOptionalNumbers(char* key) {
    SetupDescriptionRecord& d = SetupDescription;
    // MissingKeyQuiet is already set, so an absent key here shows no box.
    if (!ReadSetupInteger("DefaultSelect", d.DefaultSelect)) {
        d.DefaultSelect = 0;
    }
    for (int j = 0; j < d.InstallSelects; ++j) {
        int32_t size;
        wsprintfA(key, "InstallSize%i", j);
        // An absent InstallSize gives 0.
        d.InstallSize[j] = ReadSetupInteger(key, size) ? static_cast<uint32_t>(size) : 0;
    }
}

static int ReadExecApp(char* list) {
    SetupDescriptionRecord& d = SetupDescription;
    // An absent ExecApp is not an error and clears both fields; a present one needs two fields.
    if (!ReadSetupString("ExecApp", list, PathBufferSize)) {
        d.ExecApp[0][0] = '\0';
        d.ExecApp[1][0] = '\0';
        return 1;
    }
    char* cursor = list;
    if (!NextListToken(d.ExecApp[0], cursor) || !NextListToken(d.ExecApp[1], cursor)) {
        return ShowKeyError(SetupFieldsMissing, "ExecApp");
    }
    return 1;
}

// Only the two lowest bits count; a present key always asks for the runtime.
static uint32_t DirectXFlags(int32_t value) {
    constexpr uint32_t Runtime = 0x10000; // DSETUP_DXCORE
    constexpr uint32_t Draw = 0x8;        // DSETUP_DDRAWDRV
    constexpr uint32_t Sound = 0x10;      // DSETUP_DSOUNDDRV
    // For a value of 3 the result is 0x10018; for 0 it is 0x10000.
    return Runtime | ((value & 1) ? Draw : 0) | ((value & 2) ? Sound : 0);
}

static void ReadOptionalTexts() {
    SetupDescriptionRecord& d = SetupDescription;
    int32_t directX;
    // An absent key gives 0, so nothing is requested.
    d.InstallDirectX = ReadSetupInteger("InstallDirectX", directX) ? DirectXFlags(directX) : 0;
    if (!ReadSetupString("InstallDXMessage", d.InstallDXMessage, TextBufferSize)) {
        lstrcpyA(d.InstallDXMessage, DefaultDirectXMessage);
    }
    if (!ReadSetupString("SelectSetupMessage", d.SelectSetupMessage, TextBufferSize)) {
        lstrcpyA(d.SelectSetupMessage, DefaultSelectSetupMessage);
    }
}

static void ReadUninstallFiles(char* list) {
    SetupDescriptionRecord& d = SetupDescription;
    if (!ReadSetupString("AdditionalUninstallFiles", list, TextBufferSize)) {
        return;
    }
    d.AdditionalUninstallCount = 0;
    // Fills slots up to UninstallFileCapacity, stopping at the first empty item.
    char* cursor = list;
    while (d.AdditionalUninstallCount < UninstallFileCapacity &&
           NextListToken(d.AdditionalUninstallFiles[d.AdditionalUninstallCount], cursor)) {
        ++d.AdditionalUninstallCount;
    }
}

int LoadSetupDescription() {
    SetupDescriptionRecord& d = SetupDescription;
    char key[TextBufferSize];
    char list[TextBufferSize];
    SetupFailure.Reason = SetupAccepted;
    SetupFailure.Key[0] = '\0';

    // SetupFailure has been filled by the failing step.
    if (!ReadRequiredKeys(key, list)) {
        return 0;
    }
    // From here on, missing keys show no box; the flag is not restored before returning.
    MissingKeyQuiet = 1;

    if (!ReadSetupString("GameClass", d.GameClass, PathBufferSize)) {
        // GameTitle is read before this, so the default is always the title that was read.
        lstrcpyA(d.GameClass, d.GameTitle);
    }
    ReadOptionalNumbers(key);
    for (int n = 0; n < DiscCapacity; ++n) {
        wsprintfA(key, "DiskCheckFile%i", n);
        // An absent key leaves this slot zero-filled, because the read clears the buffer first.
        ReadSetupString(key, d.DiskCheckFile[n], PathBufferSize);
    }
    // ExecApp is the only optional key whose malformed value fails the whole load.
    if (!ReadExecApp(list)) {
        return 0;
    }
    ReadOptionalTexts();
    ReadUninstallFiles(list);
    return 1;
}
