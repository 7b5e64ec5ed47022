// fa2 lint: what the updater would meet on a user's machine, read with the
// program's own code (the keys of UPDATE.INI, the profile reader, the run's
// selection and its check before writing, the member lookup of extraction,
// the SETUP.INI parse). fa2 build runs the same checks.
#pragma once

#include "tools/fa2/lint/findings.h"
#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/package_outline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LintOptions {
    std::string setupIni;        // an installed SETUP.INI to check against; empty: none
    std::optional<int32_t> mode; // only this install variant; none: every variant
};

// A package's UPDATE.INI checked against the package's own members. label
// names the package in findings; refusedFiles are the files of a folder
// that could not be members (ReadFolderOutline), each a finding. Throws
// ToolError (naming label) when the bytes are not a package that the
// updater can open, or a given SETUP.INI cannot be read.
std::vector<LintFinding> LintPackage(const std::string& label, const std::vector<uint8_t>& package,
                                     const LintOptions& options,
                                     std::vector<RefusedFile> refusedFiles = {});

// A package or a folder as its outline gives it: LintPackage of the
// outline, its size judged by the outline's packageBytes.
std::vector<LintFinding> LintOutline(const std::string& label, const PackageOutline& outline,
                                     const LintOptions& options,
                                     std::vector<RefusedFile> refusedFiles = {});

// An UPDATE.INI file alone (no member checks, no member sizes). Throws
// ToolError when it or a given SETUP.INI cannot be read.
std::vector<LintFinding> LintUpdateIni(const std::string& path, const LintOptions& options);
