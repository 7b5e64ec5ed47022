#include "tools/fa2/package/member_files.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/file_times.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/progress.h"

#include "updater/update_description.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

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
    const HostName name = ReadHostName(baseName);
    if (!name.problem.empty()) {
        throw ToolError(file, name.problem);
    }
    return name.member;
}

std::vector<MemberFile> PlanMemberFiles(const std::vector<std::string>& files,
                                        const std::vector<std::string>& storeGlobs) {
    std::vector<MemberFile> members;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        const std::string baseName = Utf8FromPath(PathFromUtf8(file).filename());
        std::string name = MemberNameFor(file, baseName);
        for (size_t earlier = 0; earlier < members.size(); ++earlier) {
            if (SameMemberName(members[earlier].member.name.c_str(), name.c_str())) {
                throw ToolError(file, "the member name \"" + ReadHostName(baseName).text +
                                          "\" is already taken by " + files[earlier]);
            }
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

std::vector<std::string> FolderMemberFiles(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(PathFromUtf8(folder), error);
    if (error) {
        throw ToolError(folder, "cannot read the folder: " + error.message());
    }
    std::vector<std::pair<std::string, std::string>> files; // (code page 932 name, path)
    size_t refused = 0;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string path = Utf8FromPath(entry.path());
        const std::string baseName = Utf8FromPath(entry.path().filename());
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
        if (!problem.empty()) {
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
