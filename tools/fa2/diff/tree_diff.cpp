/*
 * Lists and compares two folder trees. FilesBelow gathers the sorted relative paths of regular
 * files, leaving out excluded ones. SameContent compares two files in 64 KiB pieces. CompareTrees
 * combines both into one FileChange per path found in either tree, ordered by path.
 */
#include "tools/fa2/diff/tree_diff.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/input_file.h"

#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace {

// 65536 bytes per read.
constexpr size_t PieceBytes = 1 << 16;

// Fills piece from the file; fewer bytes only at its end.
size_t ReadPiece(InputFile& file, std::vector<uint8_t>& piece) {
    size_t done = 0;
    while (done < piece.size()) {
        const size_t got = file.ReadSome(piece.data() + done, piece.size() - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace

std::vector<std::string> FilesBelow(const fs::path& root, const PathFilter& excluded) {
    std::error_code error;
    fs::recursive_directory_iterator entries(root, error);
    if (error) {
        throw ToolError(Utf8FromPath(root), "cannot read the folder: " + error.message());
    }
    std::vector<std::string> files;
    // increment(error) is used instead of ++ so that a failure while walking is reported as a
    // ToolError instead of a filesystem exception.
    for (auto entry = fs::begin(entries); entry != fs::end(entries); entry.increment(error)) {
        if (error) {
            throw ToolError(Utf8FromPath(root), "cannot read the folder: " + error.message());
        }
        // The generic form always uses '/', so the same file gives the same relative path in OLD
        // and NEW.
        const std::u8string generic = entry->path().lexically_relative(root).generic_u8string();
        const std::string relative(generic.begin(), generic.end());
        std::error_code statusError;
        const fs::file_status status = entry->status(statusError);
        // Exclusion is tested before the type, so an excluded special file raises no error and an
        // excluded folder is not descended into.
        if (excluded(relative)) {
            if (fs::is_directory(status)) {
                entry.disable_recursion_pending();
            }
            continue;
        }
        if (fs::is_directory(status)) {
            continue;
        }
        if (!fs::is_regular_file(status)) {
            throw ToolError(Utf8FromPath(entry->path()), "is neither a file nor a folder");
        }
        files.push_back(relative);
    }
    // Sorted so that CompareTrees can use binary_search on OLD's list.
    std::sort(files.begin(), files.end());
    return files;
}

bool SameContent(const fs::path& a, const fs::path& b) {
    InputFile first(Utf8FromPath(a));
    InputFile second(Utf8FromPath(b));
    // Different sizes decide at once, without reading any content.
    if (first.Size() != second.Size()) {
        return false;
    }
    std::vector<uint8_t> one(PieceBytes);
    std::vector<uint8_t> two(PieceBytes);
    // Ends on the first short piece. For example, two 65536-byte files fill one whole piece each,
    // the next pass reads 0 bytes from both, and 0 < 65536 returns true.
    for (;;) {
        const size_t got = ReadPiece(first, one);
        // Unequal counts from files of equal size also count as different.
        if (ReadPiece(second, two) != got ||
            !std::equal(one.begin(), one.begin() + static_cast<ptrdiff_t>(got), two.begin())) {
            return false;
        }
        if (got < PieceBytes) {
            return true;
        }
    }
}

std::vector<FileChange> CompareTrees(const fs::path& oldRoot, const fs::path& newRoot,
                                     const PathFilter& excluded) {
    const std::vector<std::string> oldFiles = FilesBelow(oldRoot, excluded);
    const std::vector<std::string> newFiles = FilesBelow(newRoot, excluded);
    // A map keyed by path both orders the result and gives each path one entry. NEW's files are
    // classified first, and OLD's leftovers become OnlyInOld.
    std::map<std::string, FileChange> changes;
    for (const std::string& relative : newFiles) {
        const fs::path newFile = newRoot / PathFromUtf8(relative);
        // Recorded size is NEW's size for paths in NEW, and OLD's size only for OnlyInOld.
        const uint64_t size = InputFile(Utf8FromPath(newFile)).Size();
        const bool inOld = std::binary_search(oldFiles.begin(), oldFiles.end(), relative);
        FileChange::Kind kind = FileChange::Kind::New;
        if (inOld) {
            kind = SameContent(oldRoot / PathFromUtf8(relative), newFile)
                       ? FileChange::Kind::Same
                       : FileChange::Kind::Changed;
        }
        changes[relative] = {kind, relative, size};
    }
    for (const std::string& relative : oldFiles) {
        if (!changes.contains(relative)) {
            const uint64_t size = InputFile(Utf8FromPath(oldRoot / PathFromUtf8(relative))).Size();
            changes[relative] = {FileChange::Kind::OnlyInOld, relative, size};
        }
    }
    std::vector<FileChange> sorted;
    for (auto& [relative, change] : changes) {
        sorted.push_back(std::move(change));
    }
    return sorted;
}
