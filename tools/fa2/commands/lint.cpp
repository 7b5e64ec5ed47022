// fa2 lint as a command: SOURCE told apart (folder, UPDATE.EXE, package or
// UPDATE.INI), the findings printed, and the exit code.
#include "tools/fa2/lint/lint.h"
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/json.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/package_outline.h"
#include "tools/fa2/package/package_source.h"
#include "tools/fa2/pe/update_image.h"
#include "tools/fa2/program/program_files.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>

namespace {

// lint carries --setup and --mode to the lint functions; strict and json only change how
// RunLintCommand reports and decides the exit code.
struct LintCommandOptions {
    std::string source;
    LintOptions lint;
    bool strict = false;
    bool json = false;
};

// SOURCE: a folder is read as fa2 build reads it, without compressing (a
// folder's files that cannot be members are findings, and the rest is
// checked); an UPDATE.EXE's package as start-up takes it; other files are a
// package or an UPDATE.INI. Of a package, only its outline is read.
std::vector<LintFinding> LintSource(const LintCommandOptions& options) {
    std::error_code error;
    // With the error_code overload, a SOURCE that cannot be examined is not a folder and falls
    // through to being read as a file.
    if (std::filesystem::is_directory(PathFromUtf8(options.source), error)) {
        // Files of the folder that cannot be members are gathered here and handed to LintOutline,
        // which reports them among the findings while the rest is still checked.
        std::vector<RefusedFile> refused;
        const PackageOutline outline = ReadFolderOutline(options.source, &refused);
        return LintOutline(options.source, outline, options.lint, std::move(refused));
    }
    // Only the first 4 bytes decide between a package or UPDATE.EXE and an UPDATE.INI.
    if (LooksLikePackageOrImage(ReadFileStart(options.source, 4))) {
        // ReadPackageFile also takes an UPDATE.EXE, whose package is read as start-up takes it;
        // only the package's outline is linted.
        return LintOutline(options.source, ReadPackageOutline(ReadPackageFile(options.source)),
                           options.lint);
    }
    // Anything that is neither a folder nor a package or image is linted as an UPDATE.INI.
    return LintUpdateIni(options.source, options.lint);
}

void RunLintCommand(const LintCommandOptions& options) {
    const std::vector<LintFinding> findings = LintSource(options);
    // An error always fails; with --strict any finding does. Example: two warnings and no error
    // pass without --strict and fail with it.
    const bool fails = HasLintError(findings) || (options.strict && !findings.empty());
    // In JSON mode the findings appear only inside the one document, whose passed field matches
    // the exit code; otherwise each finding is printed on its own line.
    if (options.json) {
        PrintJson(JsonObject()
                      .Add("source", JsonString(options.source))
                      .Add("findings", FindingsJson(findings))
                      .Add("passed", JsonBool(!fails)));
    } else {
        for (const LintFinding& finding : findings) {
            PrintFinding(finding);
        }
    }
    // The exit code comes after all output, so the findings are shown before the command exits 1.
    if (fails) {
        throw CLI::RuntimeError(1);
    }
}

} // namespace

void AddLintCommand(CLI::App& app) {
    // Shared and captured by the callback because CLI11 fills these fields during parsing, after
    // this function returns.
    auto options = std::make_shared<LintCommandOptions>();
    CLI::App* command =
        app.add_subcommand("lint", "Check an update before it ships, with the updater's own code.");
    // The footer text is built once, at registration, and takes the finding order from
    // FindingOrderText.
    command->footer(
        "What it reads, as the updater reads it: the UPDATE.INI "
        "keys, the entries each install variant's run selects and the check it makes before "
        "writing, the package members they name (looked up as the updater looks them up), and "
        "with --setup the installed SETUP.INI. Each finding is one line on stderr,\n"
        "  fa2: FILE: KEY: error: PROBLEM   or   fa2: FILE: KEY: warning: PROBLEM\n"
        "where FILE is the UPDATE.INI given, PACKAGE(UPDATE.INI) for the one inside a "
        "package, the package (or folder) itself for its members (or files), or the SETUP.INI; "
        "KEY is the profile key, 'member \"NAME\"', 'file \"NAME\"', or 'encoding'. Texts are "
        "UTF-8, bytes that are not text shown as \\xNN. Findings come in a fixed order: " +
        FindingOrderText() +
        ".\n"
        "Errors (the update fails or ignores what was written): UPDATE.INI or SETUP.INI "
        "not in Shift-JIS (code page 932), which the updater reads: UTF-8 (valid UTF-8 with "
        "a character outside ASCII that is not plausible Shift-JIS; docs/authoring.md says "
        "how that is told), a byte order mark, or UTF-16 (then the keys of that file are not "
        "checked); a file of a folder SOURCE that cannot be a member (the rest is checked); "
        "a missing [SETUP] key "
        "(CompanyName, GameTitle, GameClass, GameDir); a key behind a gap in UpdateFileNN or "
        "CopyFileNN, past number 15, or without its leading zero; a member not in the "
        "package; a member name over 14 bytes; a variant or disc prefix that is not a digit; "
        "an entry the updater refuses before it writes anything (its path leaves the install "
        "folder, names a drive, a device such as CON or LPT1.TXT, an alternate data stream, "
        "has a part ending in a dot or a blank, an empty part or a character Windows forbids, "
        "or is too long even for the install folder C:\\; a copy entry has no disc and no "
        "entry before it searches one); no entry for the variant of --mode, else for each "
        "install variant that SETUP.INI defines (InstallSelects), else for any; the SETUP.INI "
        "problem the updater stops at (the first); a package that the program cannot hold "
        "(with its largest compressed member decoded, more than 1.5 GiB; docs/performance.md). "
        "Warnings: more than the safe 1 GiB held (for a folder, the most its package can "
        "take, its files stored as they are; build judges the package it makes); a member no entry "
        "writes "
        "(UPDATE.INI counts as used); an entry's path too long for an install folder of 100 "
        "bytes (the length fa2 lint assumes); RequiredDiskSpace missing, 0, not a number, or "
        "below the members' bytes that a variant writes; OverwriteOnly not a number; a disc "
        "with no DiskCheckFile in SETUP.INI; a key of [SETUP] or [UPDATE] that the updater "
        "does not read within two edits of one it reads (letter case aside), or of the other "
        "section; a forward slash in a path; two digits before a variant prefix's comma or a "
        "disc prefix's colon (12,FILE.DAT, 10:MOVIE), which the updater does not take for a "
        "prefix.\n"
        "Exits 1 when there is an error (with --strict, any finding), 0 otherwise.");
    command
        ->add_option("SOURCE", options->source,
                     "an UPDATE.INI file, an FA2 package (told by its magic), a folder (as fa2 "
                     "build reads it) or an UPDATE.EXE")
        ->required();
    command
        ->add_option("--setup", options->lint.setupIni,
                     "an installed SETUP.INI: checked, its DiskCheckFile keys compared with "
                     "the copy entries' discs, and each install variant it defines checked "
                     "for an entry")
        ->type_name("SETUP.INI");
    command
        ->add_option("--mode", options->lint.mode,
                     "check only the entries of this install variant (InstMode); default: "
                     "every variant that a prefix names or SETUP.INI defines, and the "
                     "unprefixed entries")
        ->type_name("N");
    command->add_flag("--strict", options->strict,
                      "exit 1 on a warning too, as a CI step that lets nothing through");
    command->add_flag("--json", options->json, JsonHelp);
    command->callback([options] { RunLintCommand(*options); });
}
