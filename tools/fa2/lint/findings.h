// What fa2 lint reports: findings, the fixed order they come in, and how
// each is printed.
#pragma once

#include <string>
#include <vector>

// The groups of findings, in the order they are reported.
enum class FindingGroup {
    Encodings,      // UPDATE.INI's, then SETUP.INI's
    FolderFiles,    // files of a folder that cannot be members
    SetupKeys,      // the [SETUP] keys of UPDATE.INI
    SetupIni,       // the installed SETUP.INI
    Entries,        // the UpdateFile and CopyFile keys, by list and number
    HiddenKeys,     // keys the updater never reads
    NothingApplies, // no entry applies
    DiskSpace,      // RequiredDiskSpace
    OverwriteOnly,  // OverwriteOnly
    UnusedMembers,  // members no entry writes
    UpdateSize,     // the package against what the program can hold
};

// The documented order: "the encodings of UPDATE.INI and SETUP.INI, ...,
// then unused members", as the help text says it.
std::string FindingOrderText();

// Where a finding goes in the report: its group, then (for keys of the two
// lists) the list and the key's number. Findings of one place keep the order
// in which the checks made them.
struct FindingOrder {
    FindingGroup group;
    int list = 0;
    int number = 0;
};

// One finding, printed as "fa2: FILE: KEY: error: PROBLEM" (or "warning:").
// An error is what makes the update fail or ignore what the author wrote; a
// warning is what the update survives. Texts are UTF-8.
struct LintFinding {
    std::string file;    // the file the key belongs to, e.g. "pkg.fa2(UPDATE.INI)"
    std::string key;     // a profile key ("UpdateFile03"), or "member NAME"
    std::string problem; // without the "error: " or "warning: " mark
    bool error = false;
    FindingOrder order{FindingGroup::Encodings};
};

// The findings in report order (a stable sort on their order).
void SortFindings(std::vector<LintFinding>& findings);

// The findings as a JSON array of {file, key, severity, text}, in order.
std::string FindingsJson(const std::vector<LintFinding>& findings);

// True when a finding is an error.
bool HasLintError(const std::vector<LintFinding>& findings);

// The finding as one line on standard error, where every fa2 command reports
// its problems.
void PrintFinding(const LintFinding& finding);
