/*
 * Checks a diff's output by running the updater's own code on a throwaway copy of OLD.
 * ReplayUpdate builds the package from OUT once. For each install variant it then copies OLD to a
 * fresh temporary folder, points the program's install record at that copy, and runs entry
 * selection, the refusal check and writing. Compare then checks the result path by path. The
 * program's state lives in shared objects such as InstallRecord and PackageImage, so each pass
 * starts with StartProgramRun and ends by releasing the package.
 */
#include "tools/fa2/diff/replay.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/diff/tree_diff.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/member_files.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include "archive/package.h"
#include "common/records.h"
#include "platform/cp932.h"
#include "updater/update_description.h"
#include "updater/update_entries.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The install folder's copy, removed at the end.
class InstallCopy {
  public:
    // The folder prefix carries the process id, so separate fa2 runs do not share a prefix.
    explicit InstallCopy(const fs::path& from) {
        folder_ =
            MakeFreshFolder(fs::temp_directory_path(),
                            "fa2-verify-" + std::to_string(ProcessId()) + "-", "for the replay");
        std::error_code error;
        fs::copy(from, folder_, fs::copy_options::recursive, error);
        if (error) {
            // A throwing constructor never runs the destructor, so the half-made copy is removed
            // here before the error is thrown.
            fs::remove_all(folder_, error);
            throw ToolError(Utf8FromPath(from),
                            "cannot copy it for the replay: " + error.message());
        }
    }
    // Copying is forbidden so that exactly one object removes the folder.
    InstallCopy(const InstallCopy&) = delete;
    InstallCopy& operator=(const InstallCopy&) = delete;
    ~InstallCopy() {
        // Removal errors are ignored because a destructor must not throw.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& Folder() const { return folder_; }

  private:
    fs::path folder_;
};

// Exactly the files that diff wrote: its excludes are already applied.
MemberSelection AllWritten() {
    MemberSelection selection;
    selection.defaultExcludes = false;
    return selection;
}

// The package that fa2 build makes of OUT: UPDATE.INI, then the files.
std::vector<uint8_t> PackageOf(const fs::path& out, const UpdateFromDiff& update) {
    // UPDATE.INI comes first, followed by the files in update.files order, all as paths under OUT.
    std::vector<std::string> files = {Utf8FromPath(out / UpdateIniName)};
    for (const UpdateFromDiff::File& file : update.files) {
        files.push_back(Utf8FromPath(out / PathFromUtf8(file.relative)));
    }
    PackageBytes package;
    WriteMemberFiles(Utf8FromPath(out), PlanMemberFiles(files, AllWritten(), Utf8FromPath(out)),
                     package, nullptr, false, {});
    return std::move(package.bytes);
}

// An empty variants list means the file is written for every variant. Otherwise only the listed
// ones write it: with variants {1, 2}, variant 0 keeps OLD's copy.
bool Writes(const UpdateFromDiff::File& file, int variant) {
    return file.variants.empty() ||
           std::find(file.variants.begin(), file.variants.end(), variant) != file.variants.end();
}

// The boxes the program showed, in words.
std::string Boxes() {
    std::string text;
    for (const ProgramBox& box : ShownProgramBoxes()) {
        text += " \"" + cp932::ToUtf8Lossy(box.text) + "\"";
    }
    return text;
}

// What the variant's run made of the copy, against NEW and OLD.
void Compare(const fs::path& copy, const fs::path& oldRoot, const fs::path& newRoot,
             const std::vector<FileChange>& changes, const UpdateFromDiff& update, int variant,
             std::vector<std::string>& problems) {
    const std::string name = "install variant " + std::to_string(variant) + ": ";
    // For each changed path, NEW is expected when an update file with that path is written by this
    // variant; otherwise OLD is expected.
    for (const FileChange& change : changes) {
        const auto written = std::find_if(
            update.files.begin(), update.files.end(), [&](const UpdateFromDiff::File& file) {
                return file.relative == change.relative && Writes(file, variant);
            });
        const bool fromNew = written != update.files.end();
        const fs::path expected = (fromNew ? newRoot : oldRoot) / PathFromUtf8(change.relative);
        const fs::path got = copy / PathFromUtf8(change.relative);
        std::error_code error;
        // This is a path that OLD lacks and this variant does not write, so it passes only if the
        // copy lacks it too. The error_code overloads make a failed check read as absent instead
        // of throwing.
        if (!fromNew && !fs::exists(expected, error)) {
            if (fs::exists(got, error)) {
                problems.push_back(name + change.relative + " is there, and OLD has none");
            }
            continue;
        }
        // A missing path and a folder in its place both count as missing.
        if (!fs::is_regular_file(got, error)) {
            problems.push_back(name + change.relative + " is missing");
        } else if (!SameContent(got, expected)) {
            problems.push_back(name + change.relative + " differs from " +
                               (fromNew ? "NEW's" : "OLD's"));
        }
    }
}

} // namespace

std::vector<std::string> ReplayUpdate(const fs::path& oldRoot, const fs::path& newRoot,
                                      const fs::path& out, const std::vector<FileChange>& changes,
                                      const UpdateFromDiff& update) {
    const std::vector<uint8_t> package = PackageOf(out, update);
    std::vector<std::string> problems;
    // With no variants, a single pass runs with variant 0.
    for (int variant = 0; variant < std::max(update.variants, 1); ++variant) {
        // Each pass has its own copy, which is destroyed at the end of the iteration, so one
        // variant's writes cannot reach the next variant.
        const InstallCopy copy(oldRoot);
        StartProgramRun();
        const ScratchDrive scratch;
        // The copy's folder in the form ProgramFolder gives for drive C; InstallRecord.InstPath
        // then carries it.
        const std::string installRoot = ProgramFolder('C', copy.Folder());
        PackageOpenResult opened;
        // This throws instead of recording a problem, because no variant can be replayed without a
        // readable package.
        if (!OpenProgramPackage(package, &opened) || !ExtractUpdateIni(scratch)) {
            throw ToolError(Utf8FromPath(out), "the program cannot read the update's package");
        }
        MissingKeyQuiet = 1;
        lstrcpyA(InstallRecord.InstPath, installRoot.c_str());
        InstallRecord.InstMode = variant;
        SelectUpdateEntries();
        SelectCopyEntries();
        RefusedEntryRecord refused;
        const std::string name = "install variant " + std::to_string(variant) + ": ";
        // A false return means an entry was refused, with its reason left in refused. Entries are
        // written only when none is refused, and the copy is compared only after a successful
        // write.
        if (!FindRefusedEntry(&refused)) {
            problems.push_back(name +
                               "the updater refuses an entry: " + EntryRefusalText(refused.Reason));
        } else if (!WriteUpdateEntries(ReadOverwriteOnly())) {
            problems.push_back(name + "the updater stops:" + Boxes());
        } else {
            Compare(copy.Folder(), oldRoot, newRoot, changes, update, variant, problems);
        }
        // Clearing the package before the next pass lets the next OpenProgramPackage start from
        // nothing.
        ReleasePackage();
        PackageImage = {};
    }
    return problems;
}
