// fa2 create: a package from files on the host.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/reproducible_time.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace {

// Collected by the parser before RunCreate runs; RunCreate copies the selection rather than
// changing it here, so the parsed values stay as given.
struct CreateOptions {
    std::string output;
    std::vector<std::string> files;
    MemberSelection selection;
    bool plainDirectory = false;
    Packing packing;
};

std::string CreateFooter() {
    return "Members come in the order given, stamped with their files' modification times. " +
           SelectionHelp() + " " + OutputHelp;
}

// Plans the members from the files and the selection, writes them through a PackageFileOutput over
// OUT, and commits OUT last, after every member has been written.
void RunCreate(const CreateOptions& options) {
    OutputFile file(options.output);
    MemberSelection selection = options.selection;
    // The copied selection learns OUT's own name, which PlanMemberFiles also receives.
    selection.output = options.output;
    selection.latestTime = ReproducibleTime(selection.mtime);
    const std::vector<MemberFile> members =
        PlanMemberFiles(options.files, selection, options.output);
    PackageFileOutput out(file);
    ScratchFile scratch(options.output);
    WriteMemberFiles(options.output, members, out, &scratch, options.plainDirectory,
                     options.packing);
    // Passes nullptr, where extract passes a member's timestamp to Commit.
    file.Commit(nullptr);
}

} // namespace

void AddCreateCommand(CLI::App& app) {
    // Shared and captured by the callback because CLI11 writes each option into these fields
    // during parsing, which happens after this function has returned.
    auto options = std::make_shared<CreateOptions>();
    CLI::App* command = app.add_subcommand("create", "Make a package from files.");
    command->footer(CreateFooter());
    command->add_option("OUT", options->output, "the package file to write")->required();
    command->add_option("FILE", options->files, "files to add, in this order")->required();
    AddSelectionOptions(*command, options->selection);
    command->add_flag("--plain-directory", options->plainDirectory,
                      "write the directory uncompressed");
    AddPackingOptions(*command, options->packing);
    command->callback([options] { RunCreate(*options); });
}
