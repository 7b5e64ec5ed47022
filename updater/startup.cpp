#include "updater/startup.h"

#include "archive/crc32.h"
#include "archive/extract.h"
#include "archive/package.h"
#include "common/messages.h"
#include "common/screen_text.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"
#include "updater/wizard.h"

namespace {

// Shows the message of a way out; the exit code is then 0.
int FailWith(const char* message) {
    ShowUpdateError(message);
    return 0;
}

// UpdateIniPath becomes a file of this process's own in the temporary folder,
// so that copies started by one user never share it. 0 when there is no
// temporary folder or no file could be made in it; UpdateIniPath stays empty.
int PrepareUpdateIniPath() {
    PathBuffer folder;
    DWORD length = GetTempPathA(PathBufferSize, folder);
    if (length == 0 || length >= static_cast<DWORD>(PathBufferSize)) {
        return 0;
    }
    if (GetTempFileNameA(folder, "UPD", 0, UpdateIniPath) == 0) {
        UpdateIniPath[0] = 0;
        return 0;
    }
    return 1;
}

// The package against its integrity record ("UPDATE" 103: the CRC-32 of the
// package's bytes), where the program carries one, so that a damaged
// download never writes into the game (CheckIntegrityRecord).
int PackageIntact(HINSTANCE instance, const BYTE* image, DWORD length) {
    DWORD recordLength = 0;
    const BYTE* record = FindPackageResource(instance, MAKEINTRESOURCEA(IntegrityResourceId),
                                             UpdateResourceType, &recordLength);
    IntegrityCheck check = CheckIntegrityRecord(record, recordLength, image, length);
    return check == IntegrityAbsent || check == IntegrityMatches;
}

// InstallRecord from HKEY_CURRENT_USER\Software\<CompanyName>\<GameDir>.
// An InstPath that fills its buffer without a terminating NUL is refused
// like a missing one, so the folder is never read past its buffer; so is an
// empty one, which would make every install path relative to the current
// folder.
int ReadInstallRecord(char* text) {
    wsprintfA(text, InstallKeyFormat, SetupDescription.CompanyName, SetupDescription.GameDir);
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, text, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    for (char& byte : InstallRecord.InstPath) {
        byte = 0;
    }
    InstallRecord.InstMode = 0;
    DWORD size = PathBufferSize;
    LONG result = RegQueryValueExA(key, "InstPath", nullptr, nullptr,
                                   reinterpret_cast<LPBYTE>(InstallRecord.InstPath), &size);
    if (result == ERROR_SUCCESS) {
        size = sizeof(InstallRecord.InstMode);
        result = RegQueryValueExA(key, "InstMode", nullptr, nullptr,
                                  reinterpret_cast<LPBYTE>(&InstallRecord.InstMode), &size);
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS && InstallRecord.InstPath[0] != 0 &&
           InstallRecord.InstPath[PathBufferSize - 1] == 0;
}

// Asks the user to quit the game while a window of its class and this title
// exists. 0 when the user declines: the game's window is brought forward.
// The search is the system's ANSI one: the game, an ANSI program running in
// the same locale, made its window from the same code page 932 bytes, which
// the system read in its ANSI code page both times.
int WaitUntilGameQuits(const char* title, char* text) {
    for (;;) {
        HWND game = FindWindowA(SetupDescription.GameClass, title);
        if (game == nullptr) {
            return 1;
        }
        wsprintfA(text, GameRunningPrompt, title);
        if (ShowMessageBox(nullptr, text, WindowTitle, MB_OKCANCEL) != IDOK) {
            ShowWindow(game, SW_SHOW);
            SetForegroundWindow(game);
            return 0;
        }
    }
}

// Every step from COM to the end of the wizard; returns the exit code. The
// caller releases the package afterwards, whichever way this ends.
int PreflightAndWizard(HINSTANCE instance) {
    char text[TextBufferSize];

    CoInitialize(nullptr);

    DWORD length = 0;
    const BYTE* image = FindPackageResource(instance, MAKEINTRESOURCEA(UpdateResourceId),
                                            UpdateResourceType, &length);
    if (image == nullptr) {
        return FailWith(PackageMissingMessage);
    }
    if (!PackageIntact(instance, image, length)) {
        return FailWith(PackageDamagedMessage);
    }
    PackageImage.Data = image;
    PackageImage.Length = length;
    PackageOpenResult opened;
    PackageDirectory = OpenPackage(image, length, &opened);
    if (PackageDirectory == nullptr) {
        return FailWith(PackageUnreadableMessage);
    }

    if (!PrepareUpdateIniPath() || !ExtractPackageMember(UpdateIniName, UpdateIniPath)) {
        return FailWith(UpdateIniMissingMessage);
    }
    if (!ReadUpdateIdentity()) {
        return 0;
    }
    MissingKeyQuiet = 1;
    // From here a value that cannot be read would pass for an absent one.
    ProfileUnreadable = 0;
    ReadUpdateOnlyValues();
    if (ProfileUnreadable) {
        return FailWith(UpdateIniMissingMessage);
    }

    if (!ReadInstallRecord(text)) {
        wsprintfA(text, NotInstalledMessage, SetupDescription.GameTitle);
        return FailWith(text);
    }

    SetupIniPath[0] = 0;
    lstrcpyA(SetupIniPath, InstallRecord.InstPath);
    AppendPathComponent(SetupIniPath, SetupIniName);
    if (GetFileAttributesA(SetupIniPath) == INVALID_FILE_ATTRIBUTES) {
        return FailWith(SetupIniMissingMessage);
    }
    if (!LoadSetupDescription()) {
        return 0;
    }
    if (ProfileUnreadable) {
        return FailWith(SetupIniMissingMessage);
    }

    wsprintfA(WindowTitle, WindowTitleFormat, SetupDescription.GameTitle, InstallVersion);

    // The wizard of a running copy is a Unicode window whose caption came
    // from code page 932: the search compares that same text, which
    // FindWindowA would read in the system's ANSI code page instead.
    ScreenText shownTitle;
    ToScreenText(WindowTitle, shownTitle);
    HWND other = FindWindowW(MAKEINTRESOURCEW(DialogClassAtom), shownTitle);
    if (other != nullptr) {
        ShowWindow(other, SW_SHOW);
        SetForegroundWindow(other);
        return 0;
    }
    if (!WaitUntilGameQuits(SetupDescription.GameTitle, text)) {
        return 0;
    }
    if (GameTitleA[0] != 0 && !WaitUntilGameQuits(GameTitleA, text)) {
        return 0;
    }

    INT_PTR result =
        DialogBoxParamW(instance, MAKEINTRESOURCEW(WizardTemplateId), nullptr, WizardDialogProc, 0);
    WizardWindow = nullptr;
    if (result == 0) {
        return 1;
    }
    return FailWith(InterruptedMessage);
}

} // namespace

int RunStartup(HINSTANCE instance) {
    int exitCode = PreflightAndWizard(instance);
    ReleasePackage();
    return exitCode;
}
