#include "updater/update_run.h"

#include "archive/extract.h"
#include "common/messages.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/startup.h"

namespace {

// Ends the dialog as failed or aborted.
void EndRun(HWND dialog) {
    EndDialog(dialog, -1);
}

// The free-space check against RequiredDiskSpace. 0 after showing the
// shortage page. A drive whose free space cannot be queried is not checked.
int EnoughFreeSpace(HWND dialog) {
    uint32_t required = ReadRequiredDiskSpace();
    if (required == 0) {
        return 1;
    }
    PathBuffer drive = {};
    drive[0] = InstallRecord.InstPath[0];
    if (drive[0] != 0) {
        drive[1] = InstallRecord.InstPath[1];
    }
    ULONGLONG freeToCaller = 0;
    ULONGLONG totalBytes = 0;
    if (!QueryDiskSpace(drive, &freeToCaller, &totalBytes, nullptr)) {
        return 1;
    }
    if ((freeToCaller >> 32) != 0 || static_cast<uint32_t>(freeToCaller) >= required) {
        return 1;
    }
    char text[TextBufferSize];
    wsprintfA(text, ShortageText, drive,
              static_cast<int32_t>(required - static_cast<uint32_t>(freeToCaller)));
    SetInfoText(dialog, "%s", text);
    EnableControl(dialog, BackButton, 1);
    EnableControl(dialog, NextButton, 0);
    EnableControl(dialog, AbortButton, 1);
    return 0;
}

void ShowCopyError(HWND dialog, const char* path) {
    char text[TextBufferSize];
    wsprintfA(text, CopyFailedMessage, path);
    ShowMessageBox(dialog, text, WindowTitle, MB_ICONERROR);
}

// Refuses every selected entry before anything is written when one is
// refused, so that it leaves the install folder as it was. 0 after the box
// of the refused entry's list.
int EntriesAreWritable(HWND dialog) {
    RefusedEntryRecord refused;
    if (FindRefusedEntry(&refused)) {
        return 1;
    }
    if (refused.List == UpdateFileList) {
        ShowUpdateError(WriteFailedMessage);
    } else {
        ShowCopyError(dialog, CopyList.Path[refused.Slot]);
    }
    return 0;
}

// Finds the CD-ROM drive that holds the disc, letters A to Z, and asks for
// the disc until it is found. 0 when the user declines.
int FindDisc(HWND dialog, int32_t disc, char* drive) {
    for (;;) {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            char root[4] = {letter, ':', '\\', 0};
            if (GetDriveTypeA(root) != DRIVE_CDROM) {
                continue;
            }
            PathBuffer probe = {letter, ':'};
            AppendPathComponent(probe, SetupDescription.DiskCheckFile[disc]);
            if (GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES) {
                drive[0] = letter;
                drive[1] = ':';
                drive[2] = 0;
                return 1;
            }
        }
        char text[TextBufferSize];
        wsprintfA(text, DiscPrompt, SetupDescription.GameTitle, disc);
        if (ShowMessageBox(dialog, text, WindowTitle, MB_OKCANCEL) != IDOK) {
            return 0;
        }
    }
}

// Copies every selected disc item into the install folder, after
// EntriesAreWritable: an entry without a disc copies from the drive where an
// earlier entry found its disc. 0 when the dialog has been ended; items copied
// before stay.
int CopyDiscItems(HWND dialog) {
    PathBuffer drive = {};
    for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
        const char* path = CopyList.Path[slot];
        int32_t disc = CopyList.DiscNumber[slot];
        int folder = 1;
        if (disc != 0 && !FindDisc(dialog, disc, drive)) {
            return 0;
        }
        PathBuffer source = {};
        lstrcpyA(source, drive);
        AppendPathComponent(source, path);
        // One byte more than a PathBuffer keeps the double NUL after a full one.
        char destination[PathBufferSize + 1] = {};
        lstrcpyA(destination, InstallRecord.InstPath);
        // A source that is not there goes to the shell as a folder and fails
        // in the copy. One that is there but cannot be examined is refused:
        // copied as a folder, a file would land in the wrong place.
        DWORD attributes = GetFileAttributesA(source);
        if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND) {
            ShowCopyError(dialog, path);
            return 0;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            AppendPathComponent(destination, path);
            folder = 0;
        }
        SetInfoText(dialog, CopyingText, path);
        switch (ShellCopy(dialog, source, destination, folder)) {
        case ShellCopyDone:
            break;
        case ShellCopyAborted:
            return 0;
        default:
            ShowCopyError(dialog, path);
            return 0;
        }
    }
    return 1;
}

void ShowCompleted(HWND dialog) {
    SetInfoText(dialog, CompletedText);
    SetControlText(dialog, NextButton, DoneCaption);
    EnableControl(dialog, NextButton, 1);
    SetFocus(GetDlgItem(dialog, NextButton));
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

} // namespace

void RunUpdate(HWND dialog) {
    ProfileUnreadable = 0;
    if (!EnoughFreeSpace(dialog)) {
        return;
    }
    SetInfoText(dialog, RunningText);
    EnableControl(dialog, BackButton, 0);
    EnableControl(dialog, NextButton, 0);
    EnableControl(dialog, AbortButton, 0);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));

    int overwriteOnly = ReadOverwriteOnly();
    SelectUpdateEntries();
    SelectCopyEntries();
    // A read that failed would have cut a list short or dropped a switch: the
    // update would be reported complete without being so.
    if (ProfileUnreadable) {
        ShowUpdateError(UpdateIniMissingMessage);
        EndRun(dialog);
        return;
    }
    if (UpdateList.Count == 0 && CopyList.Count == 0) {
        ShowUpdateError(NothingSelectedMessage);
        EndRun(dialog);
        return;
    }
    if (!EntriesAreWritable(dialog) || !WriteUpdateEntries(overwriteOnly) || !CopyDiscItems(dialog)) {
        EndRun(dialog);
        return;
    }
    ShowCompleted(dialog);
}
