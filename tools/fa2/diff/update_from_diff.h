// An update made from two versions of a game: the UPDATE.INI that writes
// NEW's new and changed files over an install of OLD, for each install
// variant the files it installs.
#pragma once

#include "tools/fa2/diff/tree_diff.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The margin RequiredDiskSpace adds to the bytes a variant writes: the
// program writes each member to a temporary file beside the one it replaces
// and renames it over it, so for a moment both are there; the largest file
// written is that moment's need.
struct UpdateFromDiff {
    struct File {
        std::string relative;      // UTF-8, '/' between its parts
        std::vector<int> variants; // the install variants that write it; empty: every one
    };
    std::vector<File> files;        // the new and changed files, in entry order
    int variants = 0;               // the install variants of SETUP.INI (InstallSelects, 0 to 3)
    std::string updateIni;          // the file's bytes, code page 932, CR LF
    size_t entries = 0;             // UpdateFileNN keys
    uint64_t requiredDiskSpace = 0; // the largest variant's bytes and its largest file
};

// The update for the changes, with the game's identity from the installed
// SETUP.INI in SetupDescription (as LoadSetupDescription left it) and
// versionLabel (UTF-8; empty: no InstallVersion). Entries come in the order
// of the files' paths in code page 932; a file that only some install
// variants install (SETUP.INI's InstallFilesN name it, or a folder above it)
// gets one entry per variant with its prefix, one that all or none name one
// entry without. Throws ToolError naming `label` (NEW) when the updater
// could not take the update: more than 16 entries, a member name over 14
// bytes or that another file's name takes already (package names are flat),
// a file called UPDATE.INI, a path with no code page 932 form, a file in a
// folder that OLD lacks (oldHasFolder(relative folder) is false: the updater
// creates no folders).
UpdateFromDiff MakeUpdateFromDiff(const std::vector<FileChange>& changes,
                                  const std::string& versionLabel, const std::string& label,
                                  const std::function<bool(const std::string&)>& oldHasFolder);
