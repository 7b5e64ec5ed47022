// Key names and value prefixes of "UPDATE.INI".
#include "updater/update_description.h"

#include "common/services.h"
#include "settings/profile.h"
#include "settings/setup_description.h"

PathBuffer GameTitleA;
PathBuffer InstallVersion;

void FormatUpdateFileKey(char* key, int number) {
    wsprintfA(key, "UpdateFile%02i", number);
}

void FormatCopyFileKey(char* key, int number) {
    wsprintfA(key, "CopyFile%02i", number);
}

void FormatListKey(char* key, EntryList list, int number) {
    if (list == UpdateFileList) {
        FormatUpdateFileKey(key, number);
    } else {
        FormatCopyFileKey(key, number);
    }
}

int VariantPrefix(const char* value, int32_t* variant) {
    if (value[0] == '\0' || value[1] != ',') {
        return 0;
    }
    *variant = static_cast<BYTE>(value[0]) - '0';
    return 1;
}

const char* EntryForVariant(const char* value, int32_t installVariant) {
    int32_t variant = 0;
    if (!VariantPrefix(value, &variant)) {
        return value;
    }
    return variant == installVariant ? value + 2 : nullptr;
}

int SplitDiscPrefix(const char* entry, int32_t& disc, const char*& path) {
    if (entry[0] == '\0' || entry[1] != ':') {
        disc = 0;
        path = entry;
        return 1;
    }
    if (entry[0] < '0' || entry[0] > '9') {
        return 0;
    }
    disc = entry[0] - '0';
    path = entry + 2;
    return 1;
}

// The name is a package member's, code page 932 by the package format: the
// path is stepped in that code page whatever the system's ANSI one, in which
// a trail byte 0x5C ("表") would pass for a separator.
const char* MemberNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; p = CharNextExA(ProgramCodePage, p, 0)) {
        if (*p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

namespace {

int IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Bytes that Windows does not take in a file name; '?' and '*' would also
// make the shell copy a wildcard.
int IsBadCharacter(BYTE c) {
    return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
}

// A component made only of dots and blanks with two dots or more climbs
// out of its folder (the platform drops trailing dots and blanks).
int ClimbsOut(const char* component, int length) {
    int dots = 0;
    for (int i = 0; i < length; ++i) {
        if (component[i] == '.') {
            ++dots;
        } else if (component[i] != ' ') {
            return 0;
        }
    }
    return dots >= 2;
}

// Names that Windows opens as a device in every folder.
const char* const DeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$",
                                   "COM1", "COM2", "COM3", "COM4", "COM5",   "COM6",
                                   "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",
                                   "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",   "LPT9"};

// A component names a device when its base name, the text before its first
// dot with trailing blanks dropped as the platform drops them, is a device
// name in any letter case: "con", "Lpt1.dat", "CON .txt".
int NamesDevice(const char* component, int length) {
    int base = 0;
    while (base < length && component[base] != '.') {
        ++base;
    }
    while (base > 0 && component[base - 1] == ' ') {
        --base;
    }
    char name[8];
    if (base == 0 || base >= static_cast<int>(sizeof name)) {
        return 0;
    }
    for (int i = 0; i < base; ++i) {
        name[i] = component[i];
    }
    name[base] = '\0';
    for (const char* device : DeviceNames) {
        if (lstrcmpiA(name, device) == 0) {
            return 1;
        }
    }
    return 0;
}

// Neither '.' nor ' ' can be the second byte of a double-byte character, so
// the last byte of a component tells how it ends.
EntryRefusal CheckComponent(const char* component, int length) {
    if (length == 0) {
        return EntryEmptyComponent;
    }
    if (ClimbsOut(component, length)) {
        return EntryClimbsOut;
    }
    if (NamesDevice(component, length)) {
        return EntryDeviceName;
    }
    if (component[length - 1] == '.' || component[length - 1] == ' ') {
        return EntryTrailingDotOrBlank;
    }
    return EntryAccepted;
}

int IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

int ReadUpdateValue(const char* key, char* value) {
    return ReadProfileString(UpdateIniUpdateSection, key, value, PathBufferSize, UpdateIniPath);
}

int ReadListEntry(EntryList list, int number, char* key, char* value, const char*& entry) {
    FormatListKey(key, list, number);
    if (!ReadUpdateValue(key, value)) {
        return 0;
    }
    entry = EntryForVariant(value, InstallRecord.InstMode);
    return 1;
}

int32_t ReadUpdateNumber(const char* key) {
    PathBuffer value;
    if (!ReadUpdateValue(key, value)) {
        return 0;
    }
    return ProfileNumber(value);
}

uint32_t ReadRequiredDiskSpace() {
    return static_cast<uint32_t>(ReadUpdateNumber(RequiredDiskSpaceKey));
}

int ReadOverwriteOnly() {
    return ReadUpdateNumber(OverwriteOnlyKey) != 0;
}

EntryRefusal CheckEntryPath(const char* path, const char* folder) {
    if (IsSeparator(path[0])) {
        return EntryRooted;
    }
    const char* component = path;
    for (const char* p = path;; p = CharNextA(p)) {
        if (CharNextA(p) - p == 2) {
            continue;
        }
        if (*p == ':') {
            return p == path + 1 && IsAsciiLetter(path[0]) ? EntryDrive : EntryStream;
        }
        if (*p != '\0' && !IsSeparator(*p)) {
            if (IsBadCharacter(static_cast<BYTE>(*p))) {
                return EntryBadCharacter;
            }
            continue;
        }
        EntryRefusal problem = CheckComponent(component, static_cast<int>(p - component));
        if (problem != EntryAccepted) {
            return problem;
        }
        if (*p == '\0') {
            break;
        }
        component = p + 1;
    }
    // The joined path with its two NULs fits the PathBuffer, and the folder
    // it lands in (up to the last component) leaves room for a temporary file.
    int joined = JoinedPathLength(folder, path);
    int landingFolder = joined - lstrlenA(component);
    if (joined + 2 > PathBufferSize || landingFolder > TemporaryFolderLimit) {
        return EntryTooLong;
    }
    return EntryAccepted;
}

const char* const UpdateIdentityKeys[UpdateIdentityKeyCount] = {"CompanyName", "GameTitle",
                                                                "GameClass", "GameDir"};

int ReadUpdateIdentity() {
    char* const fields[UpdateIdentityKeyCount] = {
        SetupDescription.CompanyName, SetupDescription.GameTitle, SetupDescription.GameClass,
        SetupDescription.GameDir};
    for (int i = 0; i < UpdateIdentityKeyCount; ++i) {
        if (!ReadProfileString(UpdateIniSetupSection, UpdateIdentityKeys[i], fields[i],
                               PathBufferSize, UpdateIniPath)) {
            return 0;
        }
    }
    return 1;
}

void ReadUpdateOnlyValues() {
    GameTitleA[0] = 0;
    ReadProfileString(UpdateIniSetupSection, GameTitleAKey, GameTitleA, PathBufferSize,
                      UpdateIniPath);
    InstallVersion[0] = 0;
    ReadProfileString(UpdateIniSetupSection, InstallVersionKey, InstallVersion, PathBufferSize,
                      UpdateIniPath);
}
