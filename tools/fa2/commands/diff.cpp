// fa2 diff: from two versions of a game to an update.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/diff/replay.h"
#include "tools/fa2/diff/tree_diff.h"
#include "tools/fa2/diff/update_folder.h"
#include "tools/fa2/diff/update_from_diff.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/json.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/member_selection.h"
#include "tools/fa2/program/missing_key_quiet.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include "settings/setup_description.h"
#include "updater/update_description.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Strings as given on the command line; RunDiff turns them into paths with PathFromUtf8 only when
// it needs them.
struct DiffOptions {
    std::string oldFolder;
    std::string newFolder;
    std::string out;
    std::string versionLabel;
    bool verbose = false;
    bool verify = false;
    bool json = false;
    MemberSelection selection; // --exclude and --no-default-excludes
};

// The error_code overload keeps a path that cannot be examined from throwing a filesystem error:
// it counts as not a folder and is reported under the name as the user gave it.
fs::path Folder(const std::string& given) {
    const fs::path folder = PathFromUtf8(given);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw ToolError(given, "not a folder");
    }
    return folder;
}

// NEW's SETUP.INI, whatever the case of its name (as the program finds it on
// Windows), read by the program's own parse as start-up reads it.
void LoadNewSetup(const fs::path& newRoot, const std::string& label, const ScratchDrive& scratch) {
    std::error_code error;
    std::string found;
    // Each regular file whose name matches SetupIniName, ignoring case, is taken; if several
    // match, the last one the iteration yields wins. If the folder cannot be read, the iterator
    // starts at its end, nothing is found and the error below is thrown.
    for (const fs::directory_entry& entry : fs::directory_iterator(newRoot, error)) {
        const std::string name = Utf8FromPath(entry.path().filename());
        if (entry.is_regular_file(error) && lstrcmpiA(name.c_str(), SetupIniName) == 0) {
            found = Utf8FromPath(entry.path());
        }
    }
    if (found.empty()) {
        throw ToolError(label, std::string("has no ") + SetupIniName +
                                   ": NEW must be the game's install folder");
    }
    // The found file is placed on the scratch drive before LoadSetupDescription reads it.
    PlaceSetupIni(scratch, found);
    const MissingKeyQuietScope quiet(1);
    // On refusal, SetupFailure holds the key the updater stopped at and its reason, which is
    // turned into text for the error.
    if (!LoadSetupDescription()) {
        throw ToolError(found, std::string("the updater refuses it at ") + SetupFailure.Key + ": " +
                                   SetupRefusalText(SetupFailure.Reason));
    }
}

// A path inside root, relative and in '/' form; empty when it is not inside.
std::string Inside(const fs::path& root, const fs::path& path) {
    // Both sides go through weakly_canonical so that a relative OUT, or one spelled with '..',
    // still matches its place in the tree. Example: root C:/game and path C:/game/out give "out";
    // C:/elsewhere gives "../elsewhere", which becomes empty; the root itself gives ".", also
    // empty; a path on another drive gives an empty relative path.
    const fs::path relative =
        fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(root));
    const std::u8string generic = relative.generic_u8string();
    if (relative.empty() || generic.starts_with(u8"..") || generic == u8".") {
        return {};
    }
    return std::string(generic.begin(), generic.end());
}

void RunDiff(const DiffOptions& options) {
    const fs::path oldRoot = Folder(options.oldFolder);
    const fs::path newRoot = Folder(options.newFolder);
    const fs::path out = PathFromUtf8(options.out);
    // OUT itself is never compared, wherever it is.
    const std::string outInOld = Inside(oldRoot, out);
    const std::string outInNew = Inside(newRoot, out);
    MemberSelector selector(options.selection, options.newFolder);
    // The filter CompareTrees applies to each relative path. It checks OUT's own place in either
    // tree first, then the selector's --exclude and default rules, given the path and its file
    // name read as a host name.
    const PathFilter excluded = [&](const std::string& relative) {
        if (relative == outInOld || relative == outInNew) {
            return true;
        }
        const fs::path path = PathFromUtf8(relative);
        return selector.LeavesOut(relative, ReadHostName(Utf8FromPath(path.filename())).text,
                                  relative);
    };

    // The setup is loaded before anything is compared, so a NEW without a SETUP.INI the updater
    // accepts is refused before either tree is read.
    StartProgramRun();
    const ScratchDrive scratch;
    LoadNewSetup(newRoot, options.newFolder, scratch);
    const std::vector<FileChange> changes = CompareTrees(oldRoot, newRoot, excluded);
    // Report follows CompareTrees, the only user of the filter and so of the selector's LeavesOut.
    selector.Report();
    const UpdateFromDiff update = MakeUpdateFromDiff(
        changes, options.versionLabel, options.newFolder, [&](const std::string& folder) {
            std::error_code error;
            return fs::is_directory(oldRoot / PathFromUtf8(folder), error);
        });

    // KindNames and counts are indexed by the kind's value, so FileChange::Kind must keep New,
    // Changed, OnlyInOld and Same as 0 to 3 in this order, which is also the order the summary
    // prints its counts in.
    static constexpr const char* KindNames[] = {"new", "changed", "only in old", "same"};
    size_t counts[4] = {};
    uint64_t bytes = 0;
    std::vector<std::string> files;
    for (const FileChange& change : changes) {
        const auto kind = static_cast<size_t>(change.kind);
        ++counts[kind];
        const bool written =
            change.kind == FileChange::Kind::New || change.kind == FileChange::Kind::Changed;
        // Only new and changed files add their size, since only they go into OUT. For example, a
        // new file of 10 bytes, a changed one of 5 and a same one of 100 give 15.
        bytes += written ? change.size : 0;
        // In JSON mode each change becomes an object text kept for the final document, and no
        // per-file line is printed.
        if (options.json) {
            files.push_back(JsonObject()
                                .Add("path", JsonString(change.relative))
                                .Add("change", JsonString(KindNames[kind]))
                                .Add("size", JsonNumber(change.size))
                                .Text());
            continue;
        }
        switch (change.kind) {
        case FileChange::Kind::New:
            std::cout << "NEW         " << change.relative << '\n';
            break;
        case FileChange::Kind::Changed:
            std::cout << "CHANGED     " << change.relative << '\n';
            break;
        case FileChange::Kind::OnlyInOld:
            std::cout << "ONLY IN OLD " << change.relative
                      << " (an update cannot delete it: it stays on the players' machines)\n";
            break;
        case FileChange::Kind::Same:
            if (options.verbose) {
                std::cout << "SAME        " << change.relative << '\n';
            }
            break;
        }
    }
    // OUT is written after the per-file lines and before the summary, so a throw from
    // WriteUpdateFolder leaves the lines printed and no summary.
    WriteUpdateFolder(out, newRoot, update);
    JsonObject document;
    if (options.json) {
        document.Add("old", JsonString(options.oldFolder))
            .Add("new", JsonString(options.newFolder))
            .Add("out", JsonString(options.out))
            .Add("files", JsonArray(files))
            .Add("bytes", JsonNumber(bytes))
            .Add("updateEntries", JsonNumber(update.entries))
            .Add("requiredDiskSpace", JsonNumber(update.requiredDiskSpace));
    } else {
        // update.files.size() and update.entries can differ, because a file that only some install
        // variants install gets one entry per variant.
        std::cout << counts[0] << " new, " << counts[1] << " changed, " << counts[2]
                  << " only in old, " << counts[3] << " the same; " << bytes << " bytes in "
                  << update.files.size() << " files, " << update.entries
                  << " UpdateFile entries, RequiredDiskSpace " << update.requiredDiskSpace
                  << "; wrote " << options.out << '\n';
    }

    if (options.verify) {
        // The replay runs after OUT is written, over OUT as written; each problem is reported
        // through PrintProblem under OUT's name before the outcome is decided.
        const std::vector<std::string> problems =
            ReplayUpdate(oldRoot, newRoot, out, changes, update);
        for (const std::string& problem : problems) {
            PrintProblem(options.out, "verify: " + problem);
        }
        if (options.json) {
            document.Add("verified", JsonBool(problems.empty()));
        } else if (problems.empty()) {
            std::cout << "verified: for every install variant the update turns OLD into NEW\n";
        }
        if (!problems.empty()) {
            // In JSON mode the document, with verified false, is printed before exit code 1, so
            // the caller still gets the whole result.
            if (options.json) {
                PrintJson(document);
            }
            throw CLI::RuntimeError(1);
        }
    }
    if (options.json) {
        PrintJson(document);
    }
}

} // namespace

void AddDiffCommand(CLI::App& app) {
    // Shared and captured by the callback because CLI11 stores the parsed values in these fields
    // after this function has returned.
    auto options = std::make_shared<DiffOptions>();
    CLI::App* command =
        app.add_subcommand("diff", "Make an update from two versions of a game's install folder.");
    command->footer(
        "Compares OLD and NEW file by file by content (size, then bytes; never times) and "
        "writes OUT, a folder that fa2 build takes: UPDATE.INI and the new and changed files in "
        "their folders. UPDATE.INI's [SETUP] comes from NEW's SETUP.INI (CompanyName, "
        "GameTitle, GameClass, GameDir) and --version-label (InstallVersion). [UPDATE] has one "
        "UpdateFileNN per new or changed file, in the order of their paths; a file that only some "
        "install variants install (SETUP.INI's InstallFilesN names it, or a folder above it) "
        "gets one entry per variant with the variant's prefix. RequiredDiskSpace is the bytes the "
        "largest variant writes plus its largest file (the updater writes each file beside the "
        "one it replaces before it renames it over it). One line per file: NEW, CHANGED, ONLY IN "
        "OLD (an update cannot delete a file), and with --verbose SAME; then a summary. Refused "
        "with the reason: more than 16 entries, a member name over 14 bytes, two files with one "
        "name in different folders (package names have no folders), a file in a folder that OLD "
        "lacks (the updater makes no folders), no SETUP.INI in NEW. --exclude and the clutter "
        "left out by default work as in fa2 build, on the names of files and folders of both "
        "trees (with --no-default-excludes, give it to fa2 build too). "
        "--verify replays the update with the updater's own code over a copy of OLD for every "
        "install variant and checks that each file the variant installs is NEW's and every other "
        "OLD's. Exits 1 when the update cannot be made or the replay differs.");
    command->add_option("OLD", options->oldFolder, "the install folder before the update")
        ->required();
    command->add_option("NEW", options->newFolder, "the install folder after it (with SETUP.INI)")
        ->required();
    command->add_option("OUT", options->out, "the folder to write (new, or empty)")->required();
    // type_name only changes the placeholder shown in the help.
    command
        ->add_option("--version-label", options->versionLabel,
                     "InstallVersion: the version the updater's window title shows")
        ->type_name("LABEL");
    AddExcludeOptions(*command, options->selection);
    command->add_flag("--verbose", options->verbose, "list the files that are the same too");
    command->add_flag("--json", options->json, JsonHelp);
    command->add_flag("--verify", options->verify,
                      "replay the update over a copy of OLD for every install variant");
    command->callback([options] { RunDiff(*options); });
}
