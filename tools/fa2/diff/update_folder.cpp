/*
 * Builds the update folder under a fresh hidden name beside OUT and renames it onto OUT only at
 * the end, so OUT is either complete or untouched. WriteUpdateFolder first checks OUT and makes
 * the sibling folder. It then writes UPDATE.INI, and CopyFile streams each listed file from NEW
 * with its modification time. FolderInTheMaking removes the sibling folder on any throw until
 * Finished is called after the rename.
 */
#include "tools/fa2/diff/update_folder.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/file_times.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/package/package_file.h"

#include "updater/update_description.h"

#include <vector>

namespace fs = std::filesystem;

namespace {

// Copies the file in pieces, with its modification time.
void CopyFile(const fs::path& from, const fs::path& to) {
    const std::string source = Utf8FromPath(from);
    InputFile in(source);
    OutputFile out(Utf8FromPath(to));
    // Each piece is appended after the previous one, so the copy keeps the source's byte order
    // without holding the whole file.
    ReadFilePieces(in, [&out](std::span<const uint8_t> piece) { out.Append(piece); });
    // The time is read from the source and handed to Commit, so the copy takes NEW's modification
    // time when it is renamed into place.
    const FILETIME modified = FileModificationTime(source);
    out.Commit(&modified);
}

// Removes the folder being made unless it was finished.
class FolderInTheMaking {
  public:
    explicit FolderInTheMaking(fs::path folder) : folder_(std::move(folder)) {}
    FolderInTheMaking(const FolderInTheMaking&) = delete;
    FolderInTheMaking& operator=(const FolderInTheMaking&) = delete;
    // Errors are swallowed: this runs while a ToolError unwinds, and throwing here would end the
    // program.
    ~FolderInTheMaking() {
        if (!finished_) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }
    void Finished() { finished_ = true; }

  private:
    fs::path folder_;
    bool finished_ = false;
};

} // namespace

void WriteUpdateFolder(const fs::path& out, const fs::path& newRoot, const UpdateFromDiff& update) {
    const std::string label = Utf8FromPath(out);
    std::error_code error;
    // symlink_status does not follow a link, so a symbolic link at OUT is neither an empty folder
    // nor followed, and is refused.
    const fs::file_status status = fs::symlink_status(out, error);
    const bool emptyFolder = fs::is_directory(status) && fs::is_empty(out, error);
    if (fs::exists(status) && !emptyFolder) {
        throw ToolError(label, "exists and is not an empty folder; fa2 diff writes a new one");
    }
    // Made absolute so that a bare name such as "upd" has the current folder as its parent (giving
    // ".upd.fa2-000000") rather than an empty path, and so the final rename stays within one
    // folder.
    const fs::path parent = fs::absolute(out).parent_path();
    const fs::path making =
        MakeFreshFolder(parent, "." + Utf8FromPath(out.filename()) + ".fa2-", "beside " + label);
    FolderInTheMaking cleanup(making);

    const std::vector<uint8_t> ini(update.updateIni.begin(), update.updateIni.end());
    // WriteFileAtomically reports failure as text rather than throwing; it is rethrown here naming
    // the file.
    if (const std::string problem =
            WriteFileAtomically(Utf8FromPath(making / UpdateIniName), ini, nullptr);
        !problem.empty()) {
        throw ToolError(Utf8FromPath(making / UpdateIniName), problem);
    }
    for (const UpdateFromDiff::File& file : update.files) {
        const fs::path to = making / PathFromUtf8(file.relative);
        // Makes the subfolders a file needs, e.g. making/DATA for "DATA/A.BIN"; a folder that
        // already exists is no error.
        fs::create_directories(to.parent_path(), error);
        if (error) {
            throw ToolError(Utf8FromPath(to.parent_path()),
                            "cannot make the folder: " + error.message());
        }
        CopyFile(newRoot / PathFromUtf8(file.relative), to);
    }
    // The empty OUT is removed first so that no folder stands in the rename's way.
    if (emptyFolder) {
        fs::remove(out, error);
    }
    fs::rename(making, out, error);
    if (error) {
        throw ToolError(label, "cannot put the finished folder in place: " + error.message());
    }
    // Only now is the folder at OUT kept; any throw above left it to the destructor.
    cleanup.Finished();
}
