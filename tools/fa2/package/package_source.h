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

// A folder's package as fa2 lint and fa2 plan need it, made without
// compressing or reading the members: the directory that fa2 build would
// write (the members of PlanFolderMembers, in its order, with their names,
// times and sizes), with the bytes of "UPDATE.INI" (the member that the
// program's lookup finds) stored plain and every other member's bytes left
// out (stored size 0). The program's code opens it, finds every member and
// extracts UPDATE.INI as it would from the built package, in memory of the
// size of UPDATE.INI. Each other file is opened, so that one build could not
// read is told (ToolError) as build would tell it. With refused, as
// ReadPackageSource.
struct FolderOutline {
    std::vector<uint8_t> package;
    // The most bytes that build's package of the folder can take: build
    // stores a member plain when its block would not be smaller, so every
    // member at its size, and the directory as a block of literals.
    uint64_t mostPackageBytes = 0;
};
FolderOutline ReadFolderOutline(const std::string& folder,
                                std::vector<RefusedFile>* refused = nullptr);

// The path names a folder (as ReadPackageSource reads one).
bool IsSourceFolder(const std::string& path);
