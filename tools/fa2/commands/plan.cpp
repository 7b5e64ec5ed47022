// fa2 plan: what an update would do to an installed game, read with the
// program's own code.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/pe/update_image.h"
#include "tools/fa2/program/entry_path.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include "archive/package.h"
#include "common/services.h"
#include "platform/cp932.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The drive of the install folder given with --install-dir (on POSIX), and
// the install path the program is given without one.
constexpr char InstallDrive = 'C';
constexpr const char* DefaultInstallRoot = "C:\\";

struct PlanOptions {
    std::string input;
    int mode = 0;
    std::string installDir;
    std::string setup;
};

std::string Utf8(const char* cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

std::string OrNone(const char* cp932Text) {
    return cp932Text[0] != 0 ? Utf8(cp932Text) : "(none)";
}

// Reports the message boxes that the program's code showed, then any message
// of the plan's own, and ends the command with exit code 1.
[[noreturn]] void Refuse(const std::string& input, const std::string& message) {
    for (const ProgramBox& box : ShownProgramBoxes()) {
        PrintProblem(input, Utf8(box.caption.c_str()) + ": " + Utf8(box.text.c_str()));
    }
    if (!message.empty()) {
        PrintProblem(input, message);
    }
    throw CLI::RuntimeError(1);
}

// UPDATE.INI at UpdateIniPath: extracted from the package (or the package of
// an UPDATE.EXE) as the program does, or a copy of the given file.
void PrepareUpdateIni(const PlanOptions& options, std::vector<uint8_t>& package,
                      const ScratchDrive& scratch) {
    std::vector<uint8_t> bytes = ReadWholeFile(options.input);
    if (pe::LooksLikeImage(bytes)) {
        bytes = PackageFromImage(options.input, bytes);
    }
    if (!IsPackage(bytes)) {
        PlaceUpdateIni(scratch, bytes);
        return;
    }
    package = std::move(bytes);
    if (!OpenProgramPackage(package)) {
        Refuse(options.input, "RESOURCE READ ERROR");
    }
    if (!ExtractUpdateIni(scratch)) {
        Refuse(options.input, "UPDATE.INI not found at UPDATE.FA2");
    }
}

// The installed "SETUP.INI": --setup, else the one in --install-dir when
// there is one. It replaces the identity values, as in the program.
bool LoadInstalledSetup(const PlanOptions& options, const ScratchDrive& scratch) {
    std::string setup = options.setup;
    if (setup.empty() && !options.installDir.empty() &&
        fs::exists(PathFromUtf8(options.installDir) / "SETUP.INI")) {
        setup = (PathFromUtf8(options.installDir) / "SETUP.INI").string();
    }
    if (setup.empty()) {
        return false;
    }
    PlaceSetupIni(scratch, setup);
    if (!LoadSetupDescription()) {
        Refuse(setup, "SETUP.INI is refused");
    }
    return true;
}

std::string MemberState(const char* name) {
    if (PackageDirectory == nullptr) {
        return "not checked: no package";
    }
    return FindProgramMember(name) ? "in the package" : "MISSING from the package";
}

// What is at an install-folder path: "exists" (a file), "is a folder" or
// "absent".
std::string DestinationState(const char* destination) {
    const DWORD attributes = GetFileAttributesA(destination);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return "absent";
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "is a folder" : "exists";
}

void PrintField(const std::string& name, const std::string& value) {
    std::cout << name << ": " << value << '\n';
}

// Lists the entries of one list, key by key, each that applies to the
// install variant told by `describe` (true when the updater refuses it);
// returns how many apply. The first refused key goes to firstRefused when it
// is still empty.
int PlanList(EntryList list, const std::function<bool(const char* entry)>& describe,
             std::string& firstRefused) {
    char key[TextBufferSize];
    PathBuffer value;
    int applied = 0;
    const int capacity = list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
    for (int n = 0; n < capacity; ++n) {
        const char* entry = nullptr;
        if (!ReadListEntry(list, n, key, value, entry)) {
            break;
        }
        std::cout << key << ": ";
        if (entry == nullptr) {
            std::cout << "passed over: for install variant " << value[0] << '\n';
            continue;
        }
        ++applied;
        if (describe(entry) && firstRefused.empty()) {
            firstRefused = key;
        }
        std::cout << '\n';
    }
    return applied;
}

// The refusal of an entry's path joined to the install folder, if any.
bool RefusedPath(const char* path) {
    const EntryPathProblem problem = CheckEntryPath(path, InstallRecord.InstPath);
    if (problem == EntryPathFits) {
        return false;
    }
    std::cout << ", REFUSED: " << EntryPathProblemText(problem);
    return true;
}

bool DescribeUpdateEntry(const PlanOptions& options, bool overwriteOnly, const char* entry) {
    const char* installRoot = InstallRecord.InstPath;
    std::cout << Utf8(entry) << " -> install folder\\" << Utf8(entry);
    if (RefusedPath(entry)) {
        return true;
    }
    const char* name = MemberNameOf(entry);
    std::cout << ", member " << Utf8(name) << " (" << MemberState(name) << ")";
    if (!options.installDir.empty()) {
        PathBuffer destination = {};
        lstrcpyA(destination, installRoot);
        AppendPathComponent(destination, entry);
        const std::string state = DestinationState(destination);
        std::cout << ", destination " << state;
        if (overwriteOnly && state != "exists") {
            std::cout << ", passed over: OverwriteOnly";
        }
    }
    return false;
}

bool DescribeCopyEntry(bool setupLoaded, const char* entry) {
    int32_t disc = 0;
    const char* path = entry;
    if (!SplitDiscPrefix(entry, disc, path)) {
        std::cout << Utf8(entry) << ", REFUSED: no disc number";
        return true;
    }
    if (CheckEntryPath(path, InstallRecord.InstPath) != EntryPathFits) {
        std::cout << Utf8(path);
        return RefusedPath(path);
    }
    if (disc == 0) {
        std::cout << "from the drive of the latest disc found";
    } else {
        std::cout << "disc " << disc;
        if (setupLoaded) {
            std::cout << " (probe " << OrNone(SetupDescription.DiskCheckFile[disc]) << ")";
        }
    }
    std::cout << ": " << Utf8(path) << " -> install folder\\" << Utf8(path)
              << ", or into the install folder when a folder";
    return false;
}

void RunPlan(const PlanOptions& options) {
    StartProgramRun();
    const ScratchDrive scratch;
    std::string installRoot = DefaultInstallRoot;
    if (!options.installDir.empty()) {
        if (!fs::is_directory(PathFromUtf8(options.installDir))) {
            throw ToolError(options.installDir, "not a folder");
        }
        installRoot = ProgramFolder(InstallDrive, PathFromUtf8(options.installDir));
    }

    std::vector<uint8_t> package;
    PrepareUpdateIni(options, package, scratch);
    if (!ReadUpdateIdentity()) {
        Refuse(options.input, "");
    }
    MissingKeyQuiet = 1;
    ReadUpdateOnlyValues();
    InstallRecord.InstMode = options.mode;
    lstrcpyA(InstallRecord.InstPath, installRoot.c_str());

    PrintField("CompanyName", Utf8(SetupDescription.CompanyName));
    PrintField("GameTitle", Utf8(SetupDescription.GameTitle));
    PrintField("GameClass", Utf8(SetupDescription.GameClass));
    PrintField("GameDir", Utf8(SetupDescription.GameDir));
    PrintField("GameTitleA", OrNone(GameTitleA));
    PrintField("InstallVersion", OrNone(InstallVersion));
    PrintField("Registry key", "HKEY_CURRENT_USER\\Software\\" +
                                   Utf8(SetupDescription.CompanyName) + "\\" +
                                   Utf8(SetupDescription.GameDir));
    PrintField("InstMode", std::to_string(options.mode));

    const bool setupLoaded = LoadInstalledSetup(options, scratch);
    if (setupLoaded) {
        PrintField("Installed title", Utf8(SetupDescription.GameTitle));
        PrintField("Installed class", Utf8(SetupDescription.GameClass));
    }
    const uint32_t required = static_cast<uint32_t>(ReadUpdateNumber("RequiredDiskSpace"));
    PrintField("RequiredDiskSpace",
               required == 0 ? "no check" : std::to_string(required) + " bytes");
    const bool overwriteOnly = ReadUpdateNumber("OverwriteOnly") != 0;
    PrintField("OverwriteOnly", overwriteOnly ? "on" : "off");

    // Two statements: the update entries are listed before the copy entries.
    std::string firstRefused;
    int applied = PlanList(
        UpdateFileList,
        [&](const char* entry) { return DescribeUpdateEntry(options, overwriteOnly, entry); },
        firstRefused);
    applied += PlanList(
        CopyFileList, [&](const char* entry) { return DescribeCopyEntry(setupLoaded, entry); },
        firstRefused);
    if (!firstRefused.empty()) {
        std::cout << "Refused: the updater stops at " << firstRefused
                  << " before it writes or copies anything\n";
    }
    ReleasePackage();
    if (applied == 0) {
        Refuse(options.input, "No 'UpdateFileXX' and 'CopyFileXX'");
    }
}

} // namespace

void AddPlanCommand(CLI::App& app) {
    auto options = std::make_shared<PlanOptions>();
    CLI::App* command = app.add_subcommand(
        "plan", "Show what an update would do for one install variant, read with the "
                "updater's own code: the identity keys of UPDATE.INI, the registry key the "
                "updater opens, the free-space requirement, OverwriteOnly, and each update "
                "and copy entry (member or disc, destination, entries passed over for another "
                "variant, entries refused because their path would leave the install folder "
                "or would not reach the file it names, and the first of them, where the "
                "updater stops before it writes anything). "
                "Output is UTF-8. Exits 1 with the updater's message when nothing applies.");
    command->add_option("INPUT", options->input, "an FA2 package or an UPDATE.INI file")
        ->required();
    command->add_option("--mode", options->mode, "the install variant (InstMode)")->required();
    command->add_option("--install-dir", options->installDir,
                        "the install folder: shows what each destination is there");
    command->add_option("--setup", options->setup,
                        "the installed SETUP.INI (default: the one in --install-dir)");
    command->callback([options] { RunPlan(*options); });
}
