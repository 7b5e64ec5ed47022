#include "updater/update_run.h"

#include "archive/extract.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/startup.h"

UpdateListRecord UpdateList;
CopyListRecord CopyList;

namespace {

constexpr const char* WriteFailedMessage = "ファイルの書き込みに失敗しました";
constexpr const char* UpdateIniUnreadableMessage = "UPDATE.INI not found at UPDATE.FA2";

// Ends the dialog as failed or aborted.
void EndRun(HWND dialog) {
    EndDialog(dialog, -1);
}

// The free-space check against RequiredDiskSpace. 0 after showing the
// shortage page. A drive whose free space cannot be queried is not checked.
int EnoughFreeSpace(HWND dialog) {
    uint32_t required = static_cast<uint32_t>(ReadUpdateNumber("RequiredDiskSpace"));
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
    wsprintfA(text, "ディスク容量が足りません。\r%s ドライブに %i バイトの空き容量が必要です",
              drive, static_cast<int32_t>(required - static_cast<uint32_t>(freeToCaller)));
    SetInfoText(dialog, "%s", text);
    EnableControl(dialog, BackButton, 1);
    EnableControl(dialog, NextButton, 0);
    EnableControl(dialog, AbortButton, 1);
    return 0;
}

void ShowCopyError(HWND dialog, const char* path) {
    char text[TextBufferSize];
    wsprintfA(text, "SETUP.INI : \"%s\" のコピーに失敗しました", path);
    ShowMessageBox(dialog, text, WindowTitle, MB_ICONERROR);
}

// Checks every selected entry before anything is written, so that a refused
// one leaves the install folder as it was. An update entry is refused when
// its path does not fit the install folder (CheckEntryPath); a copy entry
// too, or when it must fit a drive root as its source and does not, when its
// disc prefix is not a digit, or when it has no disc and no entry before it
// searches one, so that no drive is known to copy from. 0 after the box of
// the first refused entry's list.
int EntriesAreWritable(HWND dialog) {
    const char* const installPath = InstallRecord.InstPath;
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        if (CheckEntryPath(UpdateList.Path[slot], installPath) != EntryPathFits) {
            ShowUpdateError(WriteFailedMessage);
            return 0;
        }
    }
    int discSearched = 0;
    for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
        const char* path = CopyList.Path[slot];
        int32_t disc = CopyList.DiscNumber[slot];
        if (disc == UnknownDisc || (disc == 0 && !discSearched) ||
            CheckEntryPath(path, installPath) != EntryPathFits ||
            CheckEntryPath(path, "A:") != EntryPathFits) {
            ShowCopyError(dialog, path);
            return 0;
        }
        discSearched = discSearched || disc != 0;
    }
    return 1;
}

// Writes every selected member into the install folder. 0 after the error
// box; members written before stay.
int WriteMembers(int overwriteOnly) {
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        const char* path = UpdateList.Path[slot];
        PathBuffer destination = {};
        lstrcpyA(destination, InstallRecord.InstPath);
        AppendPathComponent(destination, path);
        if (overwriteOnly) {
            DWORD attributes = GetFileAttributesA(destination);
            if (attributes == INVALID_FILE_ATTRIBUTES ||
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                continue;
            }
        }
        if (!ExtractPackageMember(path + UpdateList.NamePosition[slot], destination)) {
            ShowUpdateError(WriteFailedMessage);
            return 0;
        }
    }
    return 1;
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
        wsprintfA(text, "ＣＤ－ＲＯＭドライブに「%s」ディスク %i を入れて下さい",
                  SetupDescription.GameTitle, disc);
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
        SetInfoText(dialog, "%s をコピーしています", path);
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
    SetInfoText(dialog, "アップデートは完了しました");
    SetDlgItemTextA(dialog, NextButton, "完了");
    EnableControl(dialog, NextButton, 1);
    SetFocus(GetDlgItem(dialog, NextButton));
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

} // namespace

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
        UpdateList.NamePosition[slot] =
            static_cast<int32_t>(MemberNameOf(UpdateList.Path[slot]) - UpdateList.Path[slot]);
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
        if (!SplitDiscPrefix(entry, disc, path)) {
            disc = UnknownDisc;
        }
        lstrcpyA(CopyList.Path[slot], path);
        CopyList.DiscNumber[slot] = disc;
        CopyList.Count = slot + 1;
    }
}

void RunUpdate(HWND dialog) {
    ProfileUnreadable = 0;
    if (!EnoughFreeSpace(dialog)) {
        return;
    }
    SetInfoText(dialog, "アップデートを実行しています");
    EnableControl(dialog, BackButton, 0);
    EnableControl(dialog, NextButton, 0);
    EnableControl(dialog, AbortButton, 0);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));

    int overwriteOnly = ReadUpdateNumber("OverwriteOnly") != 0;
    SelectUpdateEntries();
    SelectCopyEntries();
    // A read that failed would have cut a list short or dropped a switch: the
    // update would be reported complete without being so.
    if (ProfileUnreadable) {
        ShowUpdateError(UpdateIniUnreadableMessage);
        EndRun(dialog);
        return;
    }
    if (UpdateList.Count == 0 && CopyList.Count == 0) {
        ShowUpdateError("No 'UpdateFileXX' and 'CopyFileXX'");
        EndRun(dialog);
        return;
    }
    if (!EntriesAreWritable(dialog) || !WriteMembers(overwriteOnly) || !CopyDiscItems(dialog)) {
        EndRun(dialog);
        return;
    }
    ShowCompleted(dialog);
}
