// The process-wide records that every part of the program shares. Start-up
// fills them before the wizard opens; afterwards they are only read.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// The code page of every text the program holds and shows.
constexpr UINT ProgramCodePage = 932;

constexpr int PathBufferSize = 260;  // a path, a file name or a profile value
constexpr int TextBufferSize = 1024; // list values, composed messages, the info text
typedef char PathBuffer[PathBufferSize];

// Caption of the wizard, of the update error boxes and of the prompts:
// "UPDATE" from program load until start-up composes it.
extern char WindowTitle[TextBufferSize];
// The wizard dialog while it is open, null before and after.
extern HWND WizardWindow;
// The temporary copy of "UPDATE.INI" that start-up extracts and
// ReleasePackage deletes.
extern PathBuffer UpdateIniPath;
// The installed "SETUP.INI": install folder joined with "SETUP.INI".
extern PathBuffer SetupIniPath;

// The installed game's per-user registry record, read once at start-up.
struct InstallRecordFields {
    PathBuffer InstPath; // the install folder
    int32_t InstMode;    // the install variant
};
extern InstallRecordFields InstallRecord;

// Nonzero: a missing or empty key of a profile read is not reported.
extern int MissingKeyQuiet;
