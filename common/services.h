// The dialog, file and message services that the archive, the settings and
// the updater call.
#pragma once

#include "common/message_box.h"
#include "common/records.h"

typedef BOOL(WINAPI* GetDiskFreeSpaceExA_t)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER,
                                            PULARGE_INTEGER);

// GetDiskFreeSpaceExA, looked up by the first QueryDiskSpace that finds it.
extern GetDiskFreeSpaceExA_t DiskFreeSpaceExEntry;

// Control ids of the wizard dialog.
constexpr int NextButton = 1;  // IDOK
constexpr int AbortButton = 2; // IDCANCEL
constexpr int BackButton = 4;
constexpr int InfoText = 1001;

// Error box: the finished text, caption WindowTitle, error icon, owned by the
// wizard while it is open.
int ShowUpdateError(const char* text);

// Joins name to path (a PathBuffer) in place with one backslash (none after
// an existing separator or for an empty path) and writes a second NUL after
// the result, so the path is also a one-entry shell list. The last character
// is found by stepping over double-byte pairs: "...\ゲーム表" (trail byte
// 0x5C) gets a backslash. A result that would not fit the PathBuffer with both
// NULs leaves UnjoinablePath instead.
void AppendPathComponent(char* path, const char* name);
// The length of what AppendPathComponent(path, name) makes, without its two
// NULs and whether it fits or not.
int JoinedPathLength(const char* path, const char* name);
// A path no file operation accepts ('|' is not allowed in file names), and
// that stays unusable when more is joined to it.
constexpr const char* UnjoinablePath = "|";

// Free space of a drive ("C:"): freeToCaller and totalBytes must be given,
// totalFree may be null. 1 on success, 0 when neither platform call succeeds.
int QueryDiskSpace(const char* root, ULONGLONG* freeToCaller, ULONGLONG* totalBytes,
                   ULONGLONG* totalFree);

enum ShellCopyResult { ShellCopyDone = 0, ShellCopyFailed = 1, ShellCopyAborted = 2 };
// Copies with the shell; both arguments are shell lists (double NUL).
int ShellCopy(HWND owner, const char* sourceList, const char* destinationList, int quietErrors);

// Formats once (wvsprintfA rules, 1024 bytes) into the info text (control
// 1001), shown as code page 932 text.
void SetInfoText(HWND dialog, const char* format, ...);
// The dialog's caption and a control's text, shown as code page 932 text
// (SetWindowTextW, SetDlgItemTextW).
BOOL SetDialogCaption(HWND dialog, const char* text);
BOOL SetControlText(HWND dialog, int controlId, const char* text);

void EnableControl(HWND dialog, int controlId, int enable);
