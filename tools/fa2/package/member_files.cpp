#include "tools/fa2/package/member_files.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/file_times.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/progress.h"

#include "platform/cp932.h"
#include "updater/update_description.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr size_t LongestMemberName = PackageNameSize - 1;

bool MatchesAny(const std::vector<std::string>& globs, const std::string& baseName) {
    for (const std::string& glob : globs) {
        if (GlobMatches(glob, baseName)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string MemberNameFor(const std::string& file, const std::string& baseName) {
    if (const std::string reason = UnsafeNameReason(baseName); !reason.empty()) {
        throw ToolError(file, "cannot be a member: " + reason);
    }
    const std::optional<std::string> name = cp932::FromUtf8(baseName);
    if (!name) {
        throw ToolError(file, "the name \"" + baseName + "\" cannot be written in code page 932");
    }
    if (name->size() > LongestMemberName) {
        throw ToolError(file, "the name \"" + baseName + "\" takes " +
                                  std::to_string(name->size()) +
                                  " bytes in code page 932; a member name holds at most 14");
    }
    return *name;
}

std::vector<MemberFile> PlanMemberFiles(const std::vector<std::string>& files,
                                        const std::vector<std::string>& storeGlobs,
                                        std::vector<RefusedFile>* refused) {
    std::vector<MemberFile> members;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        const std::string baseName = PathFromUtf8(file).filename().string();
        std::string name = MemberNameFor(file, baseName);
        const auto taken = std::find_if(members.begin(), members.end(), [&](const MemberFile& m) {
            return SameMemberName(m.member.name.c_str(), name.c_str());
        });
        if (taken != members.end()) {
            const std::string problem =
                "the member name \"" + baseName + "\" is already taken by " + taken->path;
            if (refused == nullptr) {
                throw ToolError(file, problem);
            }
            refused->push_back({file, problem});
            continue;
        }
        std::error_code error;
        if (std::filesystem::is_directory(PathFromUtf8(file), error)) {
            throw ToolError(file, "is a folder, not a file");
        }
        MemberFile member;
        member.path = file;
        member.member.timestamp = FileModificationTime(file);
        member.member.name = std::move(name);
        member.member.compress = !MatchesAny(storeGlobs, baseName);
        members.push_back(std::move(member));
    }
    return members;
}

std::vector<std::string> FolderMemberFiles(const std::string& folder,
                                           std::vector<RefusedFile>* refusedFiles) {
    std::error_code error;
    std::filesystem::directory_iterator entries(PathFromUtf8(folder), error);
    if (error) {
        throw ToolError(folder, "cannot read the folder: " + error.message());
    }
    std::vector<std::pair<std::string, std::string>> files; // (code page 932 name, path)
    size_t refused = 0;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string path = entry.path().string();
        const std::string baseName = entry.path().filename().string();
        std::error_code statusError;
        const std::filesystem::file_status status = entry.status(statusError);
        std::string problem;
        if (std::filesystem::is_directory(status)) {
            problem = "is a subfolder; a package holds files only";
        } else if (!std::filesystem::is_regular_file(status)) {
            problem = "is not a regular file";
        } else {
            try {
                files.emplace_back(MemberNameFor(path, baseName), path);
            } catch (const ToolError& refusal) {
                problem = refusal.what();
            }
        }
        if (!problem.empty() && refusedFiles != nullptr) {
            refusedFiles->push_back({path, problem});
        } else if (!problem.empty()) {
            PrintProblem(path, problem);
            ++refused;
        }
    }
    if (refused != 0) {
        throw ToolError(folder, std::to_string(refused) +
                                    (refused == 1 ? " entry cannot" : " entries cannot") +
                                    " be a member; nothing written");
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const bool aFirst = SameMemberName(a.first.c_str(), UpdateIniName);
        const bool bFirst = SameMemberName(b.first.c_str(), UpdateIniName);
        if (aFirst != bFirst) {
            return aFirst;
        }
        return a.first < b.first; // char_traits<char> compares bytes as unsigned
    });
    std::vector<std::string> paths;
    for (auto& [name, path] : files) {
        paths.push_back(std::move(path));
    }
    return paths;
}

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
        ->check(CLI::PositiveNumber);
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
        totalBytes += error ? 0 : size;
        members.push_back(file.member);
        // Incompressible data is stored as it is rather than grown.
        members.back().plainUnlessSmaller = true;
    }
    Progress progress(members.size(), totalBytes);
    try {
        StreamPackage(
            members,
            [&](size_t index, std::vector<uint8_t>& storage) -> std::span<const uint8_t> {
                storage = ReadWholeFile(files[index].path);
                return storage;
            },
            out, plainDirectory, packing.writer, packing.threads,
            [&](const PackageMemberInfo&, uint64_t size) { progress.MemberDone(size); }, scratch);
    } catch (const std::invalid_argument& error) {
        progress.Finish();
        throw ToolError(output, error.what());
    }
    progress.Finish();
}
