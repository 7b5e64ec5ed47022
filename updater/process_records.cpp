/*
 * Puts the updater's process-wide records back to their load-time values, so the program's code
 * can run again in the same process. Character buffers are zeroed byte by byte and records are
 * reassigned from default-constructed values. WindowTitle is then refilled from
 * InitialWindowTitle. Pointers are only set to null, so a package directory or library entry still
 * open must be released beforehand.
 */
#include "updater/process_records.h"

#include "archive/package.h"
#include "common/messages.h"
#include "common/services.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"
#include "updater/update_entries.h"
#include "updater/wizard.h"

void ResetProcessRecords() {
    SetupDescription = SetupDescriptionRecord{};
    SetupFailure = SetupFailureRecord{};
    for (char& byte : SetupIniPath) {
        byte = 0;
    }
    for (char& byte : UpdateIniPath) {
        byte = 0;
    }
    MissingKeyQuiet = 0;
    DiscIndex = 0;
    ProfileUnreadable = 0;
    for (char& byte : WindowTitle) {
        byte = 0;
    }
    lstrcpyA(WindowTitle, InitialWindowTitle);
    WizardWindow = nullptr;
    DiskFreeSpaceExEntry = nullptr;
    BoxReceiver = nullptr;

    InstallRecord = InstallRecordFields{};
    for (char& byte : GameTitleA) {
        byte = 0;
    }
    for (char& byte : InstallVersion) {
        byte = 0;
    }
    UpdateList = UpdateListRecord{};
    CopyList = CopyListRecord{};
    WizardStep = 0;
    WizardBusy = 0;
    PackageImage = PackageImageRecord{};
    PackageDirectory = nullptr;
}
