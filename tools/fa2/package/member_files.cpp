/*
 * Turns host files into planned package members and writes them out as a package. PlanMemberFiles
 * takes a list of files, and PlanFolderMembers walks a folder and its subfolders. Both filter
 * names through a MemberSelector and then pass the rest to MemberFiles. MemberFiles refuses
 * duplicate member names and fills each plan's timestamp, name and compress flag; the selector's
 * Report comes last. WriteMemberFiles hands the plan to StreamPackage, opening each file as a
 * MemberFileData only when a worker asks for it, and keeps a Progress line. AddPackingOptions
 * binds --best and --jobs to a Packing, and PackageFileOutput and ScratchFile pass writes to an
 * OutputFile.
 */
#include "tools/fa2/package/member_files.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/file_times.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/member_selection.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/progress.h"

#include "updater/update_description.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <tuple>

namespace {

// The base name of a path as the host gives its bytes.
std::string BaseName(const std::string& path) {
    return Utf8FromPath(PathFromUtf8(path).filename());
}

// The files (already selected) as members, in this order.
// A name already taken goes to refused when it is given, else throws.
std::vector<MemberFile> MemberFiles(const std::vector<std::pair<HostName, std::string>>& files,
                                    MemberSelector& selector, std::vector<RefusedFile>* refused) {
    std::vector<MemberFile> members;
    for (const auto& [name, file] : files) {
        const char* memberName = name.member.c_str(); // a lambda cannot capture a binding
        // The first file with a name keeps it, and each later file with the same name is refused
        // or thrown.
        const auto taken = std::find_if(members.begin(), members.end(), [&](const MemberFile& m) {
            return SameMemberName(m.member.name.c_str(), memberName);
        });
        if (taken != members.end()) {
            const std::string problem =
                "the member name \"" + name.text + "\" is already taken by " + taken->path;
            // Without a refused list, the first duplicate ends the whole plan.
            if (refused == nullptr) {
                throw ToolError(file, problem);
            }
            refused->push_back({file, problem});
            continue;
        }
        std::error_code error;
        // A folder throws even when refused is given; a path whose type cannot be read gives false
        // here and is not caught.
        if (std::filesystem::is_directory(PathFromUtf8(file), error)) {
            throw ToolError(file, "is a folder, not a file");
        }
        MemberFile member;
        member.path = file;
        // The selector turns the file's modification time into the member's timestamp.
        member.member.timestamp = selector.Stamp(FileModificationTime(file));
        member.member.name = name.member;
        // Compressed unless the selector names the file as stored.
        member.member.compress = !selector.Stored(name.text);
        members.push_back(std::move(member));
    }
    return members;
}

} // namespace

std::vector<MemberFile> PlanMemberFiles(const std::vector<std::string>& files,
                                        const MemberSelection& selection, const std::string& label,
                                        std::vector<RefusedFile>* refused) {
    MemberSelector selector(selection, label);
    std::vector<std::pair<HostName, std::string>> taken;
    for (const std::string& file : files) {
        HostName name = ReadHostName(BaseName(file));
        // LeavesOut is checked first, so a file left out is never an error for its bad name.
        if (selector.LeavesOut(file, name.text, file)) {
            continue;
        }
        // A bad name throws even when a refused list is given.
        if (!name.problem.empty()) {
            throw ToolError(file, name.problem);
        }
        taken.emplace_back(std::move(name), file);
    }
    std::vector<MemberFile> members = MemberFiles(taken, selector, refused);
    // Report runs only once the members are built.
    selector.Report();
    return members;
}

std::vector<MemberFile> PlanFolderMembers(const std::string& folder,
                                          const MemberSelection& selection,
                                          std::vector<RefusedFile>* refusedFiles) {
    MemberSelector selector(selection, folder);
    std::vector<std::pair<HostName, std::string>> files;
    size_t refused = 0;
    // Subfolders are walked too (a member is named by its file's base name,
    // as the updater names the member an entry's path ends in); a link to a
    // folder is not followed.
    std::vector<std::filesystem::path> folders = {PathFromUtf8(folder)};
    // The walk is depth-first through a stack, and the order does not matter because of the sort
    // below.
    while (!folders.empty()) {
        const std::filesystem::path walked = folders.back();
        folders.pop_back();
        std::error_code error;
        std::filesystem::directory_iterator entries(walked, error);
        if (error) {
            // An unreadable folder throws at once, a subfolder as well as the top one.
            throw ToolError(Utf8FromPath(walked), "cannot read the folder: " + error.message());
        }
        for (const std::filesystem::directory_entry& entry : entries) {
            const std::string path = Utf8FromPath(entry.path());
            HostName name = ReadHostName(Utf8FromPath(entry.path().filename()));
            if (selector.LeavesOut(path, name.text, name.text)) {
                continue;
            }
            std::error_code statusError;
            const std::filesystem::file_status status = entry.status(statusError);
            std::string problem;
            // status() follows links, so a link to a folder reads as a folder and is caught only
            // by is_symlink.
            if (std::filesystem::is_directory(status) && entry.is_symlink(statusError)) {
                problem = "is a link to a folder, which fa2 does not follow";
            } else if (std::filesystem::is_directory(status)) {
                folders.push_back(entry.path());
                continue;
            } else if (!std::filesystem::is_regular_file(status)) {
                problem = "is not a regular file";
            } else {
                problem = name.problem;
            }
            // With a refused list, problems are collected and the walk goes on.
            if (!problem.empty() && refusedFiles != nullptr) {
                refusedFiles->push_back({path, problem});
                continue;
            }
            if (!problem.empty()) {
                // Without one, each problem is printed and counted, and the count throws after the
                // walk.
                PrintProblem(path, problem);
                ++refused;
                continue;
            }
            files.emplace_back(std::move(name), path);
        }
    }
    if (refused != 0) {
        // Two refused entries give "2 entries cannot be a member; nothing written".
        throw ToolError(folder, std::to_string(refused) +
                                    (refused == 1 ? " entry cannot" : " entries cannot") +
                                    " be a member; nothing written");
    }
    // The UpdateIniName member sorts first, the rest by member name and then path; so "already
    // taken by" names the path that sorts first.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const bool aFirst = SameMemberName(a.first.member.c_str(), UpdateIniName);
        const bool bFirst = SameMemberName(b.first.member.c_str(), UpdateIniName);
        if (aFirst != bFirst) {
            return aFirst;
        }
        // char_traits<char> compares bytes as unsigned; the path orders one
        // name in two folders.
        return std::tie(a.first.member, a.second) < std::tie(b.first.member, b.second);
    });
    std::vector<MemberFile> members = MemberFiles(files, selector, refusedFiles);
    selector.Report();
    return members;
}

namespace {

// A member's file, opened when a worker takes it: its size as it is then,
// and a file that becomes shorter meanwhile is an error naming it.
class MemberFileData : public PackageMemberData {
  public:
    // file_ is declared after path_, so path_ is already set when file_ is built from it;
    // reordering the fields would break this.
    explicit MemberFileData(std::string path) : path_(std::move(path)), file_(path_) {
        CheckPackableFile(file_, path_);
    }
    uint64_t Size() const override { return file_.Size(); }
    void Read(uint64_t at, std::span<uint8_t> to) override {
        ReadFileAt(file_, path_, at, to.data(), to.size());
    }

  private:
    std::string path_;
    InputFile file_;
};

} // namespace

void AddPackingOptions(CLI::App& command, Packing& packing) {
    command.add_flag_function(
        "--best", [&packing](std::int64_t) { packing.writer = BlockWriter::Best; },
        "give each member the smallest block the format allows (slower; the default greedy "
        "blocks are those of the original packages)");
    command
        .add_option("-j,--jobs", packing.threads,
                    "compress on N threads at once (default: one per core); the package is "
                    "the same for any N")
        ->type_name("N")
        ->check(CLI::Validator(
            [](const std::string& value) {
                // Only digits with at least one nonzero digit pass: "0", "00" and "" are refused,
                // and "007" is accepted.
                return value.find_first_not_of("0123456789") == std::string::npos &&
                               value.find_first_not_of('0') != std::string::npos
                           ? std::string()
                           : "N is a whole number of threads, 1 or more, not \"" + value + "\"";
            },
            ""));
}

void PackageFileOutput::Append(std::span<const uint8_t> bytes) {
    file_.Append(bytes);
    // length_ counts appended bytes only; Rewrite leaves it as it is.
    length_ += bytes.size();
}

void PackageFileOutput::Rewrite(uint64_t offset, std::span<const uint8_t> bytes) {
    file_.WriteAt(offset, bytes);
}

ScratchFile::ScratchFile(const std::string& output) : file_(std::make_unique<OutputFile>(output)) {}
ScratchFile::~ScratchFile() = default;

void ScratchFile::Write(uint64_t at, std::span<const uint8_t> bytes) {
    file_->WriteAt(at, bytes);
}

void ScratchFile::Read(uint64_t at, std::span<uint8_t> bytes) {
    file_->ReadAt(at, bytes);
}

void WriteMemberFiles(const std::string& output, const std::vector<MemberFile>& files,
                      PackageOutput& out, PackageScratch* scratch, bool plainDirectory,
                      const Packing& packing) {
    // For the progress line only: the sizes as the files are now.
    uint64_t totalBytes = 0;
    std::vector<PackageMemberInfo> members;
    for (const MemberFile& file : files) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(PathFromUtf8(file.path), error);
        // A file whose size cannot be read counts as 0 for progress.
        totalBytes += error ? 0 : size;
        members.push_back(file.member);
        // Incompressible data is stored as it is rather than grown.
        members.back().plainUnlessSmaller = true;
    }
    Progress progress(members.size(), totalBytes);
    try {
        StreamPackage(
            members,
            [&](size_t index) { return std::make_unique<MemberFileData>(files[index].path); }, out,
            plainDirectory, packing.writer, packing.threads,
            [&](const PackageMemberInfo&, uint64_t) { progress.MemberDone(); }, scratch,
            [&](size_t bytes) { progress.BytesDone(bytes); });
    } catch (const std::invalid_argument& error) {
        progress.Finish();
        throw ToolError(output, error.what());
    }
    progress.Finish();
}
