// fa2 create: a package from files on the host.
#include "tools/fa2/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/filetime.h"
#include "tools/fa2/member_name.h"
#include "tools/fa2/output_file.h"
#include "tools/fa2/package_file.h"

#include "archive/package_writer.h"
#include "platform/posix/cp932.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Filled by CLI11 while the create subcommand is parsed, then read once by RunCreate from the
// subcommand's callback.
struct CreateOptions {
    std::string output;
    std::vector<std::string> files;
    std::vector<std::string> storeGlobs;
    bool plainDirectory = false;
    bool best = false;
    // The --jobs check accepts only positive numbers, so 0 can only mean that the option was not
    // given.
    unsigned jobs = 0; // 0: one per core
};

// One byte of the package's name field is always left out of the name, so a member name may fill
// at most PackageNameSize - 1 bytes.
constexpr size_t LongestMemberName = PackageNameSize - 1;

// Runs three checks in order: host-side name safety, conversion to code page 932, then length. It
// returns the code page 932 bytes, not the UTF-8 input. Each failure throws a ToolError that names
// the file.
std::string MemberNameFor(const std::string& file, const std::string& baseName) {
    if (const std::string reason = UnsafeNameReason(baseName); !reason.empty()) {
        throw ToolError(file, "cannot be a member: " + reason);
    }
    const std::optional<std::string> name = cp932::FromUtf8(baseName);
    if (!name) {
        throw ToolError(file, "the name \"" + baseName + "\" cannot be written in code page 932");
    }
    // The length is measured after conversion because the byte counts differ between encodings.
    // For example, seven kanji take 21 bytes in UTF-8 but 14 in code page 932, so they fit, while
    // eight kanji take 16 and are refused.
    if (name->size() > LongestMemberName) {
        throw ToolError(file, "the name \"" + baseName + "\" takes " +
                                  std::to_string(name->size()) +
                                  " bytes in code page 932; a member name holds at most 14");
    }
    return *name;
}

// stat follows symbolic links, so a link gets its target's time. The message uses stat's errno,
// which is also how a missing file is first reported.
FILETIME ModificationTime(const std::string& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
        throw ToolError(file, std::string("cannot open: ") + std::strerror(errno));
    }
    // st_mtim holds nanoseconds; a time that FileTimeFromTimespec cannot express ends the command
    // instead of being clamped.
    const std::optional<FILETIME> time = FileTimeFromTimespec(status.st_mtim);
    if (!time) {
        throw ToolError(file, "its modification time cannot be written as a FILETIME");
    }
    return *time;
}

// Only the base name is tested, and no fnmatch flags are used, so a glob that contains '/' can
// never match. With no --store globs, every member is compressed.
bool MatchesAny(const std::vector<std::string>& globs, const std::string& baseName) {
    for (const std::string& glob : globs) {
        if (fnmatch(glob.c_str(), baseName.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

// Builds every member in command-line order and writes the package only at the end. A failure on
// any file therefore leaves OUT untouched.
void RunCreate(const CreateOptions& options) {
    std::vector<PackageMemberSource> members;
    for (size_t i = 0; i < options.files.size(); ++i) {
        const std::string& file = options.files[i];
        const std::string baseName = std::filesystem::path(file).filename().string();
        std::string name = MemberNameFor(file, baseName);
        // members gains exactly one entry per file, so members[earlier] came from
        // options.files[earlier]. The error can then name the earlier file. Names are compared
        // with SameMemberName rather than byte equality, and the clash is found before the file is
        // read.
        for (size_t earlier = 0; earlier < members.size(); ++earlier) {
            if (SameMemberName(members[earlier].name, name)) {
                throw ToolError(file, "the member name \"" + baseName + "\" is already taken by " +
                                          options.files[earlier]);
            }
        }
        PackageMemberSource member;
        member.timestamp = ModificationTime(file);
        member.data = ReadWholeFile(file);
        member.name = std::move(name);
        member.compress = !MatchesAny(options.storeGlobs, baseName);
        members.push_back(std::move(member));
    }

    // The block choice comes from --best; the default is BlockWriter::Greedy.
    std::vector<uint8_t> package;
    try {
        package =
            WritePackage(members, options.plainDirectory,
                         options.best ? BlockWriter::Best : BlockWriter::Greedy, options.jobs);
    } catch (const std::invalid_argument& error) {
        throw ToolError(options.output, error.what());
    }
    // WriteFileAtomically returns an empty string on success and a description of the problem
    // otherwise.
    if (const std::string problem = WriteFileAtomically(options.output, package, nullptr);
        !problem.empty()) {
        throw ToolError(options.output, problem);
    }
}

} // namespace

void AddCreateCommand(CLI::App& app) {
    // Held in a shared_ptr so that the callback's copy keeps the options alive after
    // AddCreateCommand returns; CLI11 writes into them while parsing.
    auto options = std::make_shared<CreateOptions>();
    CLI::App* command = app.add_subcommand("create", "Make a package from files.");
    command->footer("Each member is named by its file's base name in "
                    "code page 932 (at most 14 bytes) and stamped with the file's modification "
                    "time. The package is written whole or not at all.");
    command->add_option("OUT", options->output, "the package file to write")->required();
    // As a vector positional after OUT, FILE takes every remaining positional argument and keeps
    // their order.
    command->add_option("FILE", options->files, "files to add, in this order")->required();
    // allow_extra_args(false) makes each --store take exactly one GLOB, so the FILE arguments that
    // follow are not swallowed; more globs need the option repeated.
    command
        ->add_option("--store", options->storeGlobs,
                     "store members whose base name matches GLOB uncompressed (repeatable)")
        ->type_name("GLOB")
        ->allow_extra_args(false);
    command->add_flag("--plain-directory", options->plainDirectory,
                      "write the directory uncompressed");
    command->add_flag("--best", options->best,
                      "give each member the smallest block the format allows (slower; the "
                      "default greedy blocks are those of the original packages)");
    command
        ->add_option("-j,--jobs", options->jobs,
                     "compress on N threads at once (default: one per core); the package is "
                     "the same for any N")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    command->callback([options] { RunCreate(*options); });
}
