// fa2 extract: members to files, stamped with their timestamps.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/package/member_data.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"

#include "platform/cp932.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// directory defaults to ".", the current folder, which RunExtract creates when it is missing.
struct ExtractOptions {
    std::string package;
    std::vector<std::string> members;
    std::string directory = ".";
};

// Indexes of the members asked for, each once; all members when none are
// named, where a later member whose name equals an earlier one is skipped
// because the program would never find it.
std::vector<size_t> SelectMembers(const ExtractOptions& options, const OpenedDirectory& directory,
                                  const std::vector<PackageMember>& members) {
    std::vector<size_t> selected;
    if (options.members.empty()) {
        // Find returns the first index whose name matches, so a member is kept only when it is
        // that first one. Example: with "A.DAT" at 0 and "a.dat" at 1, the second finds 0 and is
        // reported as skipped, since matching ignores the case of single-byte letters.
        for (size_t i = 0; i < members.size(); ++i) {
            const std::string name = EntryName(members[i].entry);
            if (directory.Find(name.c_str()) == i) {
                selected.push_back(i);
            } else {
                PrintMemberProblem(options.package, DisplayName(name),
                                   "skipped: an earlier member has the same name");
            }
        }
        return selected;
    }
    for (const std::string& requested : options.members) {
        // A requested name that cannot be put into code page 932 cannot be in the directory and is
        // reported like a name not found; either stops the command before anything is written.
        const std::optional<std::string> name = cp932::FromUtf8(requested);
        const std::optional<size_t> index = name ? directory.Find(name->c_str()) : std::nullopt;
        if (!index) {
            throw ToolError(options.package, "no member named " + requested);
        }
        // A member requested twice, even under names differing in case, is written once, at the
        // place of its first request.
        if (std::find(selected.begin(), selected.end(), *index) == selected.end()) {
            selected.push_back(*index);
        }
    }
    return selected;
}

// Writes one member into the folder; returns false after reporting why not.
bool ExtractMember(const PackageFile& file, const std::vector<PackageMember>& members, size_t index,
                   const std::filesystem::path& directory) {
    const PackageMember& member = members[index];
    const std::string label = MemberLabel(member.entry, index);
    const std::optional<std::string> hostName = cp932::ToUtf8(EntryName(member.entry));
    // Member names are code page 932 bytes; one that does not convert to UTF-8 has no host file
    // name.
    if (!hostName) {
        PrintMemberProblem(file.path, label, "refused: the name is not valid code page 932");
        return false;
    }
    // UnsafeNameReason returns empty for a usable name; otherwise the reason is printed and the
    // member is skipped.
    if (const std::string reason = UnsafeNameReason(*hostName); !reason.empty()) {
        PrintMemberProblem(file.path, label, "refused: " + reason);
        return false;
    }
    const std::string target = Utf8FromPath(directory / PathFromUtf8(*hostName));
    const FILETIME modified = member.entry.Timestamp;
    // Decoded straight into the new file, which replaces the target only
    // once the member has decoded whole.
    try {
        OutputFile out(target);
        const std::string problem =
            ReadMember(file, member, [&out](std::span<const uint8_t> bytes) { out.Append(bytes); });
        if (!problem.empty()) {
            PrintMemberProblem(file.path, label, problem);
            return false;
        }
        out.Commit(&modified);
    } catch (const ToolError& error) {
        PrintProblem(target, error.what());
        return false;
    }
    return true;
}

void RunExtract(const ExtractOptions& options) {
    const PackageFile file = ReadPackageFile(options.package);
    const OpenedDirectory directory = ReadDirectory(file);
    const std::vector<PackageMember> members = LayOutMembers(directory.Entries());
    const std::vector<size_t> selected = SelectMembers(options, directory, members);

    // Reading, laying out and selecting all happen before the folder is made, so a bad package or
    // an unknown member name throws with nothing created. create_directories reports no error when
    // the folder already exists.
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(options.directory), error);
    if (error) {
        throw ToolError(options.directory, "cannot create the folder: " + error.message());
    }
    bool allWritten = true;
    for (const size_t index : selected) {
        // ExtractMember comes first so that it runs for every member even after a failure; with
        // allWritten first, && would skip the rest.
        allWritten =
            ExtractMember(file, members, index, PathFromUtf8(options.directory)) && allWritten;
    }
    if (!allWritten) {
        // Exits 1 only after every selected member has been tried.
        throw CLI::RuntimeError(1);
    }
}

} // namespace

void AddExtractCommand(CLI::App& app) {
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* command = app.add_subcommand("extract", "Write members of a package to files.");
    command->footer(
        "Members are written to files named by their names in UTF-8, with their timestamps as "
        "modification times. Names are matched as the program matches them: whole, "
        "ignoring the case of single-byte letters; the first of equal names wins. Names that "
        "would leave the folder (path separators, '..', a drive colon, empty) are refused. "
        "Given an UPDATE.EXE whose integrity record \"UPDATE\" 103 does not match its package, "
        "writes nothing and exits 1, as the updater refuses to run it. " +
        std::string(OutputHelp));
    command->add_option("PACKAGE", options->package, "the package file, or an UPDATE.EXE")
        ->required();
    command->add_option("MEMBER", options->members, "members to write (default: all)");
    command
        ->add_option("-C,--directory", options->directory,
                     "folder to write into (made if missing; default: the current folder)")
        ->type_name("DIR");
    command->callback([options] { RunExtract(*options); });
}
