// fa2 setup-check: runs the updater's own parse of an installed SETUP.INI.
#include "platform/cp932.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/program/missing_key_quiet.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct SetupCheckOptions {
    std::string path;
    bool quietMissing = false;
};

std::string Show(const char* text) {
    return cp932::ToUtf8Lossy(text);
}

// discs, when given, is a parallel array with one disc number per item; count bounds both.
void PrintList(const char* key, const PathBuffer* items, int count,
               const int32_t* discs = nullptr) {
    std::cout << key << ": " << count << '\n';
    for (int i = 0; i < count; ++i) {
        std::cout << "  [" << i << "] " << Show(items[i]);
        if (discs != nullptr) {
            std::cout << " (disc " << discs[i] << ')';
        }
        std::cout << '\n';
    }
}

// "0x" and eight uppercase hex digits make ten characters, which fit the 16-byte buffer with its
// NUL.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Counts drive the loops: SetupBmpLast is the index of the last picture, so a value of 2 prints
// three; selections and shortcuts print as many as their counts say, and DiskCheckFile slots print
// only when non-empty.
void PrintDescription() {
    const SetupDescriptionRecord& d = SetupDescription;
    std::cout << "CompanyName: " << Show(d.CompanyName) << '\n'
              << "GameTitle: " << Show(d.GameTitle) << '\n'
              << "GameDir: " << Show(d.GameDir) << '\n'
              << "GameExe: " << Show(d.GameExe) << '\n'
              << "UninstExe: " << Show(d.UninstExe) << '\n'
              << "GameClass: " << Show(d.GameClass) << '\n';
    PrintList("SetupBmp", d.SetupBmp, d.SetupBmpLast + 1);
    std::cout << "InstallSelects: " << d.InstallSelects << '\n';
    for (int j = 0; j < d.InstallSelects; ++j) {
        std::string select = std::to_string(j);
        std::cout << "InstallTitle" << select << ": " << Show(d.InstallTitle[j]) << '\n'
                  << "InstallSize" << select << ": " << d.InstallSize[j] << '\n'
                  << "SelectUsesDiscs" << select << ": " << d.SelectUsesDiscs[j] << '\n';
        const std::string key = "InstallFiles" + select;
        PrintList(key.c_str(), d.InstallFiles[j], d.InstallFileCount[j], d.InstallFileDisc[j]);
    }
    std::cout << "DefaultSelect: " << d.DefaultSelect << '\n'
              << "Shortcuts: " << d.Shortcuts << '\n';
    for (int j = 0; j < d.Shortcuts; ++j) {
        std::cout << "Shortcut" << j << ": " << Show(d.Shortcut[j][0]) << " | "
                  << Show(d.Shortcut[j][1]) << " | " << Show(d.Shortcut[j][2]) << '\n';
    }
    for (int n = 0; n < DiscCapacity; ++n) {
        if (d.DiskCheckFile[n][0] != '\0') {
            std::cout << "DiskCheckFile" << n << ": " << Show(d.DiskCheckFile[n]) << '\n';
        }
    }
    std::cout << "ExecApp: " << Show(d.ExecApp[0]) << " | " << Show(d.ExecApp[1]) << '\n'
              << "InstallDirectX: " << Hex(d.InstallDirectX) << '\n'
              << "InstallDXMessage: " << Show(d.InstallDXMessage) << '\n'
              << "SelectSetupMessage: " << Show(d.SelectSetupMessage) << '\n';
    PrintList("AdditionalUninstallFiles", d.AdditionalUninstallFiles, d.AdditionalUninstallCount);
}

// Resolves the file, puts its program path in SetupIniPath and runs the program's loader: an
// accepted file prints the description and returns 0, a refused one prints the program's boxes, or
// its recorded reason when it showed none, and returns 1.
int RunSetupCheck(const SetupCheckOptions& options) {
    namespace fs = std::filesystem;
    const fs::path file = fs::absolute(PathFromUtf8(options.path));
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // not_found is tested before the error code so a missing file gets its own message rather than
    // the system's text.
    if (status.type() == fs::file_type::not_found) {
        throw ToolError(options.path, "no such file");
    }
    if (error) {
        throw ToolError(options.path, error.message());
    }
    if (status.type() != fs::file_type::regular) {
        throw ToolError(options.path, "not a file");
    }
    // The program works in code page 932, so the name must have a CP932 form; a name with none
    // ends the check here.
    const auto name = cp932::FromUtf8(file.filename().string());
    if (!name || name->size() + 3 >= sizeof SetupIniPath) {
        throw ToolError(options.path,
                        "the file name has no code page 932 form of at most 256 bytes");
    }

    StartProgramRun();
    // The host folder is mapped onto drive C, and folder plus name must leave room for the
    // terminating NUL in SetupIniPath.
    const std::string folder = ProgramFolder('C', file.parent_path());
    if (folder.size() + name->size() >= sizeof SetupIniPath) {
        throw ToolError(options.path, "the path is too long for the updater's buffers");
    }
    std::snprintf(SetupIniPath, sizeof SetupIniPath, "%s%s", folder.c_str(), name->c_str());
    // The quiet setting is held for the rest of the function, so it covers the load below.
    const MissingKeyQuietScope quiet(options.quietMissing ? 1 : 0);
    if (LoadSetupDescription()) {
        PrintDescription();
        return 0;
    }
    // Refusal messages go to standard output as CAPTION: TEXT; only a refusal that showed no box
    // becomes a problem report.
    for (const ProgramBox& box : ShownProgramBoxes()) {
        std::cout << Show(box.caption.c_str()) << ": " << Show(box.text.c_str()) << '\n';
    }
    if (ShownProgramBoxes().empty()) {
        PrintProblem(options.path, std::string("refused without a message: ") + SetupFailure.Key +
                                       ": " + SetupRefusalText(SetupFailure.Reason));
    }
    return 1;
}

} // namespace

void AddSetupCheckCommand(CLI::App& app) {
    auto options = std::make_shared<SetupCheckOptions>();
    CLI::App* command = app.add_subcommand(
        "setup-check", "Read and validate an installed game's SETUP.INI as the updater does.");
    command->footer(
        "Read and validate an installed game's SETUP.INI exactly as the updater does. "
        "Accepted: prints the parsed fields (texts as UTF-8, lists with their disc numbers, "
        "the DirectX flags in hex) and exits 0. Refused: prints each message box the updater "
        "would show as 'CAPTION: TEXT' and exits 1.");
    command->add_option("SETUP_INI", options->path, "the SETUP.INI file")->required();
    command->add_flag("--quiet-missing", options->quietMissing,
                      "do not report missing or empty required keys, as the updater runs");
    // A nonzero result becomes CLI::RuntimeError so CLI11 ends with that exit code.
    command->callback([options] {
        const int code = RunSetupCheck(*options);
        if (code != 0) {
            throw CLI::RuntimeError(code);
        }
    });
}
