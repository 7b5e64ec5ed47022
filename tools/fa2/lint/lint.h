// fa2 lint: what the updater would meet on a user's machine, read with the
// program's own code (the keys of UPDATE.INI, the profile reader, the member
// lookup of extraction, the SETUP.INI parse). fa2 build runs the same checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One finding, printed as "fa2: FILE: KEY: error: PROBLEM" (or "warning:").
// An error is what makes the update fail or ignore what the author wrote; a
// warning is what the update survives. Texts are UTF-8.
struct LintFinding {
    std::string file;    // the file the key belongs to, e.g. "pkg.fa2(UPDATE.INI)"
    std::string key;     // a profile key ("UpdateFile03"), or "member NAME"
    std::string problem; // without the "error: " or "warning: " mark
    bool error = false;
};

struct LintOptions {
    std::string setupIni;    // an installed SETUP.INI to check against; empty: none
    std::optional<int> mode; // only this install variant; none: every variant
};

// A package's UPDATE.INI checked against the package's own members. label
// names the package in findings. Throws ToolError (naming label) when the
// bytes are not a package that the updater can open, or a given SETUP.INI
// cannot be read.
std::vector<LintFinding> LintPackage(const std::string& label, const std::vector<uint8_t>& package,
                                     const LintOptions& options);

// An UPDATE.INI file alone (no member checks, no member sizes). Throws
// ToolError when it or a given SETUP.INI cannot be read.
std::vector<LintFinding> LintUpdateIni(const std::string& path, const LintOptions& options);

// True when a finding is an error.
bool HasLintError(const std::vector<LintFinding>& findings);

// The finding as one line on standard error, where every fa2 command reports
// its problems.
void PrintFinding(const LintFinding& finding);
