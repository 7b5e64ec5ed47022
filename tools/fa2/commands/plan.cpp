// fa2 plan: what an update would do to an installed game, read with the
// program's own code.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/package_source.h"
#include "tools/fa2/pe/update_image.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"
#include "tools/fa2/program/run_verdict.h"

#include "archive/extract.h"
#include "archive/package.h"
#include "common/messages.h"
#include "common/services.h"
#include "platform/cp932.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"
#include "updater/update_entries.h"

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

std::string Utf8(std::string_view cp932Text) {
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

// UPDATE.INI at UpdateIniPath: extracted from the package (the package of an
// UPDATE.EXE, or of a folder as fa2 build makes it) as the program does, or
// a copy of the given file.
void PrepareUpdateIni(const PlanOptions& options, std::vector<uint8_t>& package,
                      const ScratchDrive& scratch) {
    std::vector<uint8_t> bytes = IsSourceFolder(options.input)
                                     ? ReadPackageSource(options.input, {}).package
                                     : ReadWholeFile(options.input);
    if (pe::LooksLikeImage(bytes)) {
        bytes = StartupPackageFromImage(options.input, bytes);
    }
    if (!IsPackage(bytes)) {
        PlaceUpdateIni(scratch, bytes);
        return;
    }
    package = std::move(bytes);
    PackageOpenResult opened;
    if (!OpenProgramPackage(package, &opened)) {
        Refuse(options.input, OpenFailureText(opened) + ": the updater stops at start-up with \"" +
                                  Utf8(PackageUnreadableMessage) + "\"");
    }
    if (!ExtractUpdateIni(scratch)) {
        Refuse(options.input, Utf8(UpdateIniMissingMessage));
    }
}

// The installed "SETUP.INI": --setup, else the one in --install-dir when
// there is one. It replaces the identity values, as in the program.
bool LoadInstalledSetup(const PlanOptions& options, const ScratchDrive& scratch) {
    std::string setup = options.setup;
    if (setup.empty() && !options.installDir.empty() &&
        fs::exists(PathFromUtf8(options.installDir) / SetupIniName)) {
        setup = (PathFromUtf8(options.installDir) / SetupIniName).string();
    }
    if (setup.empty()) {
        return false;
    }
    PlaceSetupIni(scratch, setup);
    if (!LoadSetupDescription()) {
        Refuse(setup, "the updater stops at start-up at " + std::string(SetupFailure.Key) + ": " +
                          SetupRefusalText(SetupFailure.Reason));
    }
    return true;
}

std::string MemberState(const char* name) {
    if (PackageDirectory == nullptr) {
        return "not checked: no package";
    }
    ULONGLONG offset = 0;
    return FindPackageMember(PackageDirectory, name, &offset) != nullptr
               ? "in the package"
               : "MISSING from the package";
}

// What is at an install-folder path: "exists" (a file), "is a folder" or
// "absent".
std::string DestinationState(DWORD attributes) {
    switch (ActionAtDestination(attributes)) {
    case DestinationCreated:
        return "absent";
    case DestinationFolderInTheWay:
        return "is a folder";
    case DestinationReplaced:
    case DestinationReadOnlyReplaced:
        break;
    }
    return "exists";
}

void PrintField(const std::string& name, const std::string& value) {
    std::cout << name << ": " << value << '\n';
}

// ", REFUSED: why" when the run refuses the entry before it writes anything.
std::string RefusalNote(EntryRefusal refusal) {
    if (refusal == EntryAccepted) {
        return "";
    }
    return std::string(", REFUSED: ") + EntryRefusalText(refusal);
}

void DescribeUpdateEntry(const PlanOptions& options, bool overwriteOnly, EntryRefusal refusal,
                         int32_t slot) {
    const char* path = UpdateList.Path[slot];
    std::cout << Utf8(path) << " -> install folder\\" << Utf8(path);
    if (refusal != EntryAccepted) {
        std::cout << RefusalNote(refusal);
        return;
    }
    const char* name = path + UpdateList.NamePosition[slot];
    std::cout << ", member " << Utf8(name) << " (" << MemberState(name) << ")";
    if (!options.installDir.empty()) {
        PathBuffer destination;
        InstallDestination(path, destination);
        const DWORD attributes = GetFileAttributesA(destination);
        std::cout << ", destination " << DestinationState(attributes);
        if (overwriteOnly && PassedOverByOverwriteOnly(attributes)) {
            std::cout << ", passed over: OverwriteOnly";
        }
    }
}

void DescribeCopyEntry(bool setupLoaded, EntryRefusal refusal, int32_t slot) {
    const char* path = CopyList.Path[slot];
    const int32_t disc = CopyList.DiscNumber[slot];
    if (refusal != EntryAccepted) {
        std::cout << Utf8(path) << RefusalNote(refusal);
        return;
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
}

// Lists the keys of one list as the run reads them: each that applies to
// the install variant (its slot in the run's selection), or is passed over.
void PlanList(EntryList list, const std::function<void(int32_t slot)>& describe) {
    char key[TextBufferSize];
    PathBuffer value;
    const int capacity = list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
    int32_t slot = 0;
    for (int n = 0; n < capacity; ++n) {
        const char* entry = nullptr;
        if (!ReadListEntry(list, n, key, value, entry)) {
            break;
        }
        std::cout << key << ": ";
        if (entry == nullptr) {
            std::cout << "passed over: for install variant " << Utf8(std::string(1, value[0]))
                      << '\n';
            continue;
        }
        describe(slot++);
        std::cout << '\n';
    }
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
    char installKey[TextBufferSize];
    wsprintfA(installKey, InstallKeyFormat, SetupDescription.CompanyName, SetupDescription.GameDir);
    PrintField("Registry key", "HKEY_CURRENT_USER\\" + Utf8(installKey));
    PrintField("InstMode", std::to_string(options.mode));

    const bool setupLoaded = LoadInstalledSetup(options, scratch);
    if (setupLoaded) {
        PrintField("Installed title", Utf8(SetupDescription.GameTitle));
        PrintField("Installed class", Utf8(SetupDescription.GameClass));
    }
    const uint32_t required = ReadRequiredDiskSpace();
    PrintField(RequiredDiskSpaceKey,
               required == 0 ? "no check" : std::to_string(required) + " bytes");
    const bool overwriteOnly = ReadOverwriteOnly() != 0;
    PrintField(OverwriteOnlyKey, overwriteOnly ? "on" : "off");

    const RunVerdict verdict = PredictUpdateRun(!options.installDir.empty());
    EntryCheckRecord check;
    CheckSelectedEntries(&check);
    PlanList(UpdateFileList, [&](int32_t slot) {
        DescribeUpdateEntry(options, overwriteOnly, check.Update[slot], slot);
    });
    PlanList(CopyFileList,
             [&](int32_t slot) { DescribeCopyEntry(setupLoaded, check.Copy[slot], slot); });
    std::cout << "Verdict: " << VerdictLine(verdict) << '\n';
    ReleasePackage();
    if (verdict.outcome != RunVerdict::Outcome::GoesThrough) {
        throw CLI::RuntimeError(1);
    }
}

} // namespace

void AddPlanCommand(CLI::App& app) {
    auto options = std::make_shared<PlanOptions>();
    CLI::App* command =
        app.add_subcommand("plan", "Show what an update would do for one install variant.");
    command->footer("Show what an update would do for one install variant, read with the "
                    "updater's own code: the identity keys of UPDATE.INI, the registry key the "
                    "updater opens, the free-space requirement, OverwriteOnly, and each update "
                    "and copy entry (member or disc, destination, entries passed over for another "
                    "variant, entries the updater refuses before it writes anything: a path that "
                    "would leave the install folder or not reach the file it names, a disc prefix "
                    "that is not a digit, a copy entry without a disc before any that searches "
                    "one). The last line is the verdict: 'Verdict: the update goes through', or "
                    "'Verdict: the updater stops at KEY before writing anything: WHY (message "
                    "...)', or '... after writing KEY, KEY: WHY (messages ...)' when a member is "
                    "missing from the package or, with --install-dir, a folder stands where a "
                    "member goes. Output is UTF-8. Exits 1 when the updater stops, or with the "
                    "updater's message when it stops before the entries are read.");
    command
        ->add_option("INPUT", options->input,
                     "an FA2 package, an UPDATE.EXE, a folder (read as fa2 build reads it) or an "
                     "UPDATE.INI file")
        ->required();
    command->add_option("--mode", options->mode, "the install variant (InstMode)")->required();
    command->add_option("--install-dir", options->installDir,
                        "the install folder: shows what each destination is there");
    command->add_option("--setup", options->setup,
                        "the installed SETUP.INI (default: the one in --install-dir)");
    command->callback([options] { RunPlan(*options); });
}
