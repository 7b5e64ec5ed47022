/*
 * Returns each settings, wizard, update-list and package record to its zeroed or default value, so
 * a new run of the program starts without records left over from an earlier one.
 */
#include "tests/support/program_state.h"

#include "archive/package.h"
#include "common/services.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"
#include "updater/update_run.h"
#include "updater/wizard.h"

#include <cstring>

void ResetProgramState() {
    SetupDescription = SetupDescriptionRecord{};
    std::memset(SetupIniPath, 0, sizeof SetupIniPath);
    MissingKeyQuiet = 0;
    DiscIndex = 0;
    ProfileUnreadable = 0;
    std::memset(WindowTitle, 0, sizeof WindowTitle);
    // The title buffer is cleared and then set to "UPDATE", its starting value, rather than left
    // empty.
    std::strcpy(WindowTitle, "UPDATE");
    WizardWindow = nullptr;
    DiskFreeSpaceExEntry = nullptr;

    InstallRecord = InstallRecordFields{};
    std::memset(GameTitleA, 0, sizeof GameTitleA);
    std::memset(InstallVersion, 0, sizeof InstallVersion);
    UpdateList = UpdateListRecord{};
    CopyList = CopyListRecord{};
    WizardStep = 0;
    WizardBusy = 0;
    std::memset(UpdateIniPath, 0, sizeof UpdateIniPath);
    PackageImage = PackageImageRecord{};
    PackageDirectory = nullptr;
}
