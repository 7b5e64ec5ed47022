// The installed game's "SETUP.INI", parsed and validated.
#pragma once

#include "common/records.h"

#include <cstdint>

constexpr int SetupBmpCapacity = 20;
constexpr int InstallSelectCapacity = 3;
constexpr int InstallFileCapacity = 40;
constexpr int ShortcutCapacity = 10;
constexpr int ShortcutFieldCount = 3;
constexpr int DiscCapacity = 10;
constexpr int UninstallFileCapacity = 20;

struct SetupDescriptionRecord {
    PathBuffer CompanyName;
    PathBuffer GameTitle;
    PathBuffer GameDir;
    PathBuffer GameExe;
    PathBuffer UninstExe;
    PathBuffer SetupBmp[SetupBmpCapacity];
    int32_t SetupBmpLast;
    int32_t InstallSelects;
    PathBuffer InstallTitle[InstallSelectCapacity];
    PathBuffer InstallFiles[InstallSelectCapacity][InstallFileCapacity];
    int32_t InstallFileDisc[InstallSelectCapacity][InstallFileCapacity];
    // How many names each list gave (a bare disc prefix gives an empty one,
    // so the names alone cannot tell).
    int32_t InstallFileCount[InstallSelectCapacity];
    uint32_t SelectUsesDiscs[InstallSelectCapacity];
    int32_t Shortcuts;
    PathBuffer Shortcut[ShortcutCapacity][ShortcutFieldCount];
    PathBuffer GameClass;
    int32_t DefaultSelect;
    uint64_t InstallSize[InstallSelectCapacity];
    PathBuffer DiskCheckFile[DiscCapacity];
    PathBuffer ExecApp[2];
    uint32_t InstallDirectX;
    char InstallDXMessage[TextBufferSize];
    char SelectSetupMessage[TextBufferSize];
    PathBuffer AdditionalUninstallFiles[UninstallFileCapacity];
    int32_t AdditionalUninstallCount;
};

// Process-wide; CompanyName, GameTitle, GameClass and GameDir are also the
// values that start-up reads from "UPDATE.INI" before the parse.
extern SetupDescriptionRecord SetupDescription;

// Why LoadSetupDescription refused SETUP.INI.
enum SetupRefusal {
    SetupAccepted = 0,
    SetupKeyMissing,    // a required key is missing or empty
    SetupListEmpty,     // SetupBmp or InstallFilesN gives no name
    SetupCountOver,     // InstallSelects above 3, or Shortcuts above 10
    SetupFieldsMissing, // ShortcutN, or a present ExecApp, gives fewer than two fields
};

// The refusal in words (English: for the tools that explain the program).
// Empty for SetupAccepted.
const char* SetupRefusalText(SetupRefusal reason);

// The first failure of the latest LoadSetupDescription: its reason and the
// key it was reading (empty after a success).
struct SetupFailureRecord {
    SetupRefusal Reason;
    PathBuffer Key;
};
extern SetupFailureRecord SetupFailure;

// Reads and validates SETUP.INI at SetupIniPath into SetupDescription.
// 1 when valid; 0 after the first failure (its message already shown, and
// SetupFailure filled).
int LoadSetupDescription();
