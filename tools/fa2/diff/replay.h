// fa2 diff --verify: the update replayed with the program's own code.
#pragma once

#include "tools/fa2/diff/update_from_diff.h"

#include <filesystem>
#include <string>
#include <vector>

// For each install variant (or once when SETUP.INI has none): a copy of OLD
// is updated by the program's own selection, check and writing of the
// update entries (SelectUpdateEntries, FindRefusedEntry, WriteUpdateEntries)
// from the package made of OUT as fa2 build makes it; then each file the
// variant writes must be NEW's, and every other file OLD's. Returns what
// differs, one line each (empty: every variant gives what it should).
std::vector<std::string> ReplayUpdate(const std::filesystem::path& oldRoot,
                                      const std::filesystem::path& newRoot,
                                      const std::filesystem::path& out,
                                      const std::vector<FileChange>& changes,
                                      const UpdateFromDiff& update);
