// Writing the update that fa2 diff makes: a folder with UPDATE.INI and the
// new and changed files in their folders, as fa2 build reads it.
#pragma once

#include "tools/fa2/diff/update_from_diff.h"

#include <filesystem>

// Writes OUT whole or not at all: into a folder of its own beside OUT, which
// becomes OUT only once every file is in it (the files keep NEW's
// modification times). OUT must not exist yet, or be an empty folder.
// Throws ToolError naming OUT or a file.
void WriteUpdateFolder(const std::filesystem::path& out, const std::filesystem::path& newRoot,
                       const UpdateFromDiff& update);
