// The checks of fa2 lint, each a function of the update's model that
// returns its findings; SortFindings puts them in report order.
#pragma once

#include "tools/fa2/lint/findings.h"
#include "tools/fa2/lint/model.h"

#include <vector>

using LintCheck = std::vector<LintFinding> (*)(const UpdateModel& model);

// UPDATE.INI and SETUP.INI saved in another encoding than Shift-JIS.
std::vector<LintFinding> CheckEncodings(const UpdateModel& model);
// Files of a folder that cannot be members.
std::vector<LintFinding> CheckRefusedFiles(const UpdateModel& model);
// The four [SETUP] keys that start-up needs; it stops at the first one
// missing.
std::vector<LintFinding> CheckIdentityKeys(const UpdateModel& model);
// The installed SETUP.INI: the key the parse stops at, and why.
std::vector<LintFinding> CheckSetupIni(const UpdateModel& model);
// Variant prefixes that are not a digit, which no install variant selects.
std::vector<LintFinding> CheckVariantPrefixes(const UpdateModel& model);
// Entries the run refuses before it writes anything, in any variant
// checked; and paths that fit only install folders shorter than the one
// lint assumes.
std::vector<LintFinding> CheckRefusedEntries(const UpdateModel& model);
// Update entries whose member the package lacks, or no member can be.
std::vector<LintFinding> CheckMembers(const UpdateModel& model);
// Discs without a DiskCheckFile in the installed SETUP.INI.
std::vector<LintFinding> CheckDiscs(const UpdateModel& model);
// What the updater makes of a forward slash in a path, and of two digits
// where a variant or disc prefix would be.
std::vector<LintFinding> CheckPathHints(const UpdateModel& model);
// Keys the run never reads: behind a gap, past number 15, without the
// leading zero.
std::vector<LintFinding> CheckHiddenKeys(const UpdateModel& model);
// Keys the updater does not read that are near one it reads.
std::vector<LintFinding> CheckUnknownKeys(const UpdateModel& model);
// No entry applies to the variant asked for, to a variant SETUP.INI
// defines, or (without either) to any variant checked.
std::vector<LintFinding> CheckSomethingApplies(const UpdateModel& model);
// RequiredDiskSpace: not a number, or against the members' bytes that a
// variant writes.
std::vector<LintFinding> CheckDiskSpace(const UpdateModel& model);
// OverwriteOnly that is not a number.
std::vector<LintFinding> CheckOverwriteOnly(const UpdateModel& model);
// Members that no entry writes.
std::vector<LintFinding> CheckUnusedMembers(const UpdateModel& model);
// A package larger than UPDATE.EXE holds safely (a warning), or than it can
// load and apply at all (an error).
std::vector<LintFinding> CheckUpdateSize(const UpdateModel& model);

// The checks of the files as such, which always run.
inline constexpr LintCheck FileChecks[] = {CheckEncodings, CheckRefusedFiles, CheckSetupIni};

// The checks of what UPDATE.INI says, in the order they run; not run when
// its encoding hides its keys (they would only restate that).
inline constexpr LintCheck UpdateIniChecks[] = {
    CheckIdentityKeys, CheckVariantPrefixes, CheckRefusedEntries,
    CheckMembers,      CheckDiscs,           CheckPathHints,
    CheckHiddenKeys,   CheckUnknownKeys,     CheckSomethingApplies,
    CheckDiskSpace,    CheckOverwriteOnly,   CheckUnusedMembers,
    CheckUpdateSize,
};
