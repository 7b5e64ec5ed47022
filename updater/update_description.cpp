// Key names and value prefixes of "UPDATE.INI".
#include "updater/update_description.h"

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

const char* EntryForVariant(const char* value, int32_t installVariant) {
    if (value[0] == '\0' || value[1] != ',') {
        return value;
    }
    return static_cast<BYTE>(value[0]) - '0' == installVariant ? value + 2 : nullptr;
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

const char* MemberNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

namespace {

constexpr const char* UpdateSection = "UPDATE";

// One [UPDATE] value of "UPDATE.INI" into a PathBuffer; 0 when missing or empty.
int ReadUpdateValue(const char* key, char* value) {
    return ReadProfileString(UpdateSection, key, value, PathBufferSize, UpdateIniPath);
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

} // namespace

int ReadListEntry(EntryList list, int number, char* key, char* value, const char*& entry) {
    if (list == UpdateFileList) {
        FormatUpdateFileKey(key, number);
    } else {
        FormatCopyFileKey(key, number);
    }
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

int StaysInsideFolder(const char* path) {
    if (path[0] == '\\' || path[0] == '/') {
        return 0;
    }
    const char* start = path;
    for (const char* p = path;; p = CharNextA(p)) {
        if (CharNextA(p) - p == 2) {
            continue;
        }
        if (*p == ':') {
            return 0;
        }
        if (*p == '\0' || *p == '\\' || *p == '/') {
            if (ClimbsOut(start, static_cast<int>(p - start))) {
                return 0;
            }
            if (*p == '\0') {
                return 1;
            }
            start = p + 1;
        }
    }
}

const char* const UpdateIdentityKeys[UpdateIdentityKeyCount] = {"CompanyName", "GameTitle",
                                                                "GameClass", "GameDir"};

int ReadUpdateIdentity() {
    char* const fields[UpdateIdentityKeyCount] = {
        SetupDescription.CompanyName, SetupDescription.GameTitle, SetupDescription.GameClass,
        SetupDescription.GameDir};
    for (int i = 0; i < UpdateIdentityKeyCount; ++i) {
        if (!ReadProfileString("SETUP", UpdateIdentityKeys[i], fields[i], PathBufferSize,
                               UpdateIniPath)) {
            return 0;
        }
    }
    return 1;
}

void ReadUpdateOnlyValues() {
    GameTitleA[0] = 0;
    ReadProfileString("SETUP", "GameTitleA", GameTitleA, PathBufferSize, UpdateIniPath);
    InstallVersion[0] = 0;
    ReadProfileString("SETUP", "InstallVersion", InstallVersion, PathBufferSize, UpdateIniPath);
}
