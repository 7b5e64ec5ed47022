// SOURCE of fa2 build (and lint, plan): a folder of member files, a package,
// or an UPDATE.EXE whose package is taken.
#pragma once

#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/package_file.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackageSource {
    PackageFile package; // read where it lies
    size_t members = 0;
    bool fromFolder = false;
};

// A folder becomes a package (PlanFolderMembers with the selection,
// compressed as packing says, progress shown while compressing), written
// into a temporary file beside output and removed with the source; a file is
// read as a package or an image (ReadPackageFile) and every member is
// decoded once to make sure it is sound. Throws ToolError naming what is
// wrong, also for --exclude or --store given with a file, whose members
// stay as they are.
PackageSource ReadPackageSource(const std::string& path, const MemberSelection& selection,
                                const Packing& packing, const std::string& output);

// The path names a folder (as ReadPackageSource reads one).
bool IsSourceFolder(const std::string& path);
