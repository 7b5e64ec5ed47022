// An update as fa2 lint sees it, read once with the program's own code: the
// keys of UPDATE.INI, the entries each install variant's run selects and how
// its check before writing judges them, the package's members, and the
// installed SETUP.INI. The checks (checks.h) only look at this.
#pragma once

#include "archive/package.h"
#include "updater/update_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An install variant that no prefix names: no byte minus '0' reaches it.
constexpr int32_t OtherVariant = 1000;

// A key of either list that UPDATE.INI holds, with its number up to 99.
struct ListKey {
    EntryList list;
    int number;
    std::string key;
    std::string value; // code page 932
    bool reached;      // the run reads it: before the list's first gap, at most number 15
    std::optional<int32_t> variant; // the install variant its prefix names (VariantPrefix)
    std::string entry;              // after any variant prefix
};

// An entry that one variant's run selects, and the run's check of it.
struct SelectedEntry {
    EntryList list;
    int number;
    std::string path; // after its prefixes (code page 932)
    int32_t disc;     // a copy entry's disc: 0 none, UnknownDisc for a prefix that is no digit
    EntryRefusal refusal;
    bool memberFound; // an update entry's member is in the package (FindPackageMember)
};

// One install variant's run: what it selects, in the run's order.
struct VariantRun {
    int32_t variant;
    std::vector<SelectedEntry> entries;
    // The bytes of the members that its accepted update entries write.
    uint64_t memberBytes = 0;
};

struct MemberUse {
    std::string name; // code page 932
    std::string label;
    uint32_t size;
    bool used = false;     // UPDATE.INI, or named by an update entry the run reads
    bool shadowed = false; // an earlier member has the same name, so extraction never finds it
};

// The installed SETUP.INI as the program's parse leaves it.
struct SetupCheck {
    bool loaded = false;
    std::string key;                            // where the parse stopped
    std::string problem;                        // why, in words (UTF-8)
    std::array<std::string, 10> diskCheckFiles; // code page 932
};

struct UpdateModel {
    std::string iniLabel;     // UPDATE.INI in messages
    std::string packageLabel; // the package in messages
    std::string setupLabel;   // the installed SETUP.INI in messages
    std::optional<int32_t> mode;
    std::vector<std::string> missingIdentityKeys;
    std::optional<SetupCheck> setup;
    std::vector<ListKey> keys; // both lists, each by number
    // Of each list (by EntryList), the lowest number that has no key.
    int firstMissing[2] = {0, 0};
    std::vector<std::string>
        unpaddedKeys;              // "UpdateFile5" and the like, which the run never asks for
    std::vector<int32_t> variants; // the variants checked (OtherVariant: those no prefix names)
    bool onlyUnprefixed = true;    // no entry names a variant
    std::vector<VariantRun> runs;  // one per variant
    bool hasPackage = false;
    std::vector<MemberUse> members;
    bool overwriteOnly = false; // OverwriteOnly as the run reads it
    bool requiredPresent = false;
    uint32_t required = 0; // RequiredDiskSpace as the run reads it
};

// Reads the model of UPDATE.INI at UpdateIniPath and PackageDirectory (or
// none), with the installed SETUP.INI at SetupIniPath when setupLabel is not
// empty. mode: only this install variant; none: every variant that a prefix
// names, and one that none names when unprefixed entries exist.
UpdateModel ReadUpdateModel(std::string iniLabel, std::string packageLabel, std::string setupLabel,
                            std::optional<int32_t> mode);

// How the model names a variant in findings: "install variant 2", "every
// install variant", "the install variants no prefix names".
std::string VariantName(const UpdateModel& model, int32_t variant);
