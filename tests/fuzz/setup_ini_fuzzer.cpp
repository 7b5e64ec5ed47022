// The parse of the installed game's SETUP.INI: fuzzed bytes become the file on
// the scripted drive and LoadSetupDescription reads them, once as start-up
// calls it (missing keys silent) and once with the missing-key messages on.
// Both runs must agree, and an accepted file must leave the record within
// its capacities.
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/machine/machine.h"
#include "updater/process_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// True when a NUL lies within the first size bytes, so that a reader stops inside the buffer; a
// text filling its buffer with no NUL fails.
bool Terminated(const char* text, size_t size) {
    return std::memchr(text, 0, size) != nullptr;
}

// The sizeof of the referenced PathBuffer covers the whole buffer, so a NUL anywhere in it counts.
bool Terminated(const PathBuffer& text) {
    return Terminated(text, sizeof text);
}

// What an accepted SETUP.INI leaves: counts within their capacities, every
// text ended within its buffer, disc numbers 0 to 9, and the flags mapped.
void CheckAccepted(const SetupDescriptionRecord& setup) {
    fuzz::Require(setup.InstallSelects <= InstallSelectCapacity &&
                      setup.Shortcuts <= ShortcutCapacity,
                  "InstallSelects and Shortcuts stay within their capacities");
    // SetupBmpLast is checked as an index into SetupBmp: with a capacity of N, only 0 to N - 1
    // pass.
    fuzz::Require(setup.SetupBmpLast >= 0 && setup.SetupBmpLast < SetupBmpCapacity,
                  "SetupBmpLast names a stored picture");
    fuzz::Require(setup.AdditionalUninstallCount >= 0 &&
                      setup.AdditionalUninstallCount <= UninstallFileCapacity,
                  "AdditionalUninstallCount stays within its capacity");
    for (const PathBuffer* text :
         {&setup.CompanyName, &setup.GameTitle, &setup.GameDir, &setup.GameExe, &setup.UninstExe,
          &setup.GameClass, &setup.ExecApp[0], &setup.ExecApp[1]}) {
        fuzz::Require(Terminated(*text), "every text ends within its buffer");
    }
    // GameClass alone is also checked as non-empty, not just ended.
    fuzz::Require(setup.GameClass[0] != '\0', "GameClass is never empty");
    for (const PathBuffer& name : setup.SetupBmp) {
        fuzz::Require(Terminated(name), "every picture name ends within its buffer");
    }
    for (int j = 0; j < InstallSelectCapacity; ++j) {
        // Each size must fit 32 bits; a value of 0x100000000 has a high word of 1 and fails.
        fuzz::Require((setup.InstallSize[j] >> 32) == 0, "InstallSize has no high 32 bits");
        uint32_t usesDiscs = 0;
        for (int k = 0; k < InstallFileCapacity; ++k) {
            const int32_t disc = setup.InstallFileDisc[j][k];
            fuzz::Require(disc >= 0 && disc <= 9, "an install file's disc is 0 to 9");
            fuzz::Require(Terminated(setup.InstallFiles[j][k]),
                          "every install file ends within its buffer");
            // usesDiscs becomes 1 as soon as one file of select j has a nonzero disc, so a select
            // whose files all use disc 0 must have SelectUsesDiscs 0.
            usesDiscs |= disc != 0 ? 1 : 0;
        }
        fuzz::Require(setup.SelectUsesDiscs[j] == usesDiscs,
                      "SelectUsesDiscs is set exactly when a file has a disc");
    }
    for (const auto& shortcut : setup.Shortcut) {
        for (const PathBuffer& field : shortcut) {
            fuzz::Require(Terminated(field), "every shortcut field ends within its buffer");
        }
    }
    for (const PathBuffer& file : setup.DiskCheckFile) {
        fuzz::Require(Terminated(file), "every disc probe ends within its buffer");
    }
    for (const PathBuffer& file : setup.AdditionalUninstallFiles) {
        fuzz::Require(Terminated(file), "every uninstall file ends within its buffer");
    }
    const uint32_t flags = setup.InstallDirectX;
    // Passes 0, or 0x10000 plus any mix of 0x08 and 0x10: 0x10018 and 0x10000 pass, while 0x18 (no
    // 0x10000) and 0x10001 (an extra bit) fail.
    fuzz::Require(flags == 0 || (flags & ~0x18u) == 0x10000u,
                  "InstallDirectX is 0 or the runtime flag with the driver flags");
    fuzz::Require(Terminated(setup.InstallDXMessage, sizeof setup.InstallDXMessage) &&
                      Terminated(setup.SelectSetupMessage, sizeof setup.SelectSetupMessage),
                  "the long texts end within their buffers");
    fuzz::Require(setup.InstallDXMessage[0] != '\0' && setup.SelectSetupMessage[0] != '\0',
                  "the long texts fall back to their defaults");
}

// One parse from the record as at program start.
int Parse(int quiet) {
    // Resets everything a parse reads or writes so that both runs start alike and the box count
    // belongs to this parse alone; a nonzero result means the file was accepted.
    ResetProcessRecords();
    std::strcpy(SetupIniPath, "C:\\GAME\\SETUP.INI");
    MissingKeyQuiet = quiet;
    machine::TheMachine().boxes.clear();
    return LoadSetupDescription();
}

// The record from the quiet run, kept because the loud run overwrites SetupDescription.
SetupDescriptionRecord Quiet;

} // namespace

// Maps drive C to a fresh host folder that already holds GAME, so C:\GAME\SETUP.INI resolves to a
// host file for every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    machine::Machine& machine = machine::TheMachine();
    machine.Reset();
    const auto root = fuzz::FreshFolder("drive");
    std::filesystem::create_directories(root / "GAME");
    machine.MapDrive('C', root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    machine::Machine& machine = machine::TheMachine();
    // Each input replaces the whole file; WriteFile truncates it first.
    fuzz::WriteFile(machine.HostPath("C:\\GAME") / "SETUP.INI", data, size);

    const int quietResult = Parse(1);
    const size_t quietBoxes = machine.boxes.size();
    // Copied before the loud parse, which reuses the same record.
    Quiet = SetupDescription;
    fuzz::Require(quietBoxes <= 1, "a refused SETUP.INI shows at most one message");
    if (quietResult) {
        fuzz::Require(quietBoxes == 0, "an accepted SETUP.INI shows no message");
        CheckAccepted(SetupDescription);
    }

    // Same bytes with missing-key messages on; a missing key may add a box, but only one in all.
    const int loudResult = Parse(0);
    fuzz::Require(loudResult == quietResult, "the missing-key messages do not change the result");
    fuzz::Require(machine.boxes.size() <= 1, "the parse stops at its first message");
    if (quietResult) {
        // The whole record must match byte for byte, so the messages may not alter any stored
        // field.
        fuzz::Require(std::memcmp(&Quiet, &SetupDescription, sizeof Quiet) == 0,
                      "the missing-key messages do not change the record");
    } else {
        // A refusal must show exactly one box in the loud run, though the quiet run may show none.
        fuzz::Require(machine.boxes.size() == 1, "a refused SETUP.INI names its problem");
    }
    // Any GlobalAlloc block still counted after both parses is a finding.
    fuzz::Require(machine.globalBlocksInUse == 0, "the parse leaves no block allocated");
    machine.ForgetObservations();
    return 0;
}
