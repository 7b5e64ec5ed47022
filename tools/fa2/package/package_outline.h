// What fa2 lint and fa2 plan hand to the program's code for a package: the
// program reads its directory and extracts UPDATE.INI, and nothing else of
// it, so an outline holds the directory and the stored bytes of UPDATE.INI
// alone, whatever the size of the other members.
#pragma once

#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/update_size.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackageOutline {
    // A package whose directory names every member with its name, flags,
    // time and size, and whose only stored bytes are those of "UPDATE.INI"
    // (the member the program's lookup finds), at offset 16: every other
    // entry has a stored size of 0. The program's code opens it, finds every
    // member and extracts UPDATE.INI as it would from the whole package.
    std::vector<uint8_t> package;
    // The whole package's length, which its size is judged by; for a folder
    // the most that build's package of it can take (upTo).
    uint64_t packageBytes = 0;
    bool upTo = false;
};

// A folder's outline, made without compressing or reading the members: the
// directory that fa2 build would write (the members of PlanFolderMembers, in
// its order), UPDATE.INI stored plain. Each other file is opened, so that one
// build could not read is told (ToolError) as build would tell it. With
// refused, the files that cannot be members are put there and left out.
// packageBytes is the most build's package can take: build stores a member
// plain when its block would not be smaller, so every member at its size,
// and the directory as a block of literals.
PackageOutline ReadFolderOutline(const std::string& folder,
                                 std::vector<RefusedFile>* refused = nullptr);

// A package's outline: its directory as the program reads it, UPDATE.INI's
// stored bytes as they are. The whole package instead when its directory
// does not open or UPDATE.INI's stored bytes do not lie in it, so that the
// program's code meets the same failure.
PackageOutline ReadPackageOutline(const PackageFile& file);

// The size of the update that the outline stands for: its entries, and the
// package's length (or the most it can take, for a folder).
UpdateSize SizeOfOutline(const PackageOutline& outline);
