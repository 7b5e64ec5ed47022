// Two versions of a game's install folder compared file by file, by content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Whether a relative path (UTF-8, '/' between its parts) is left out: a file,
// or a folder with everything below it.
using PathFilter = std::function<bool(const std::string& relative)>;

struct FileChange {
    enum class Kind { New, Changed, OnlyInOld, Same };
    Kind kind;
    std::string relative; // UTF-8, '/' between its parts
    uint64_t size;        // in NEW; in OLD for OnlyInOld
};

// Every file below OLD or NEW, by its path relative to the folder: New and
// Changed (the content differs: its size, else a byte), OnlyInOld, Same.
// Times are never compared. Sorted by relative path; files are read in
// pieces, so memory stays small whatever their sizes. Throws ToolError
// naming a folder or file that cannot be read, or an entry that is neither a
// file nor a folder.
std::vector<FileChange> CompareTrees(const std::filesystem::path& oldRoot,
                                     const std::filesystem::path& newRoot,
                                     const PathFilter& excluded);

// The relative paths of the regular files below root, sorted; throws as
// CompareTrees.
std::vector<std::string> FilesBelow(const std::filesystem::path& root, const PathFilter& excluded);

// Whether two files hold the same bytes (a different size decides at once).
bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b);
