// SOURCE of fa2 build (and lint, plan): a folder of member files, a package,
// or an UPDATE.EXE whose package is taken.
#pragma once

#include "tools/fa2/package/member_files.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackageSource {
    std::vector<uint8_t> package;
    size_t members = 0;
    bool fromFolder = false;
};

// A folder becomes a package (PlanFolderMembers with the selection,
// compressed as packing says, progress shown while compressing); a file is
// read as a package or an image (ReadPackageFile) and every member is
// decoded once to make sure it is sound. Throws ToolError naming what is
// wrong, also for --exclude or --store given with a file, whose members
// stay as they are. With refused, the files of a folder that cannot be
// members are put there and the package is made of the rest (fa2 lint).
PackageSource ReadPackageSource(const std::string& path, const MemberSelection& selection,
                                const Packing& packing = {},
                                std::vector<RefusedFile>* refused = nullptr);

// The path names a folder (as ReadPackageSource reads one).
bool IsSourceFolder(const std::string& path);
