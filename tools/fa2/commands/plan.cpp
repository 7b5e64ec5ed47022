// fa2 plan: what an update would do to an installed game, read with the
// program's own code.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/json.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/package_outline.h"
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
// Used as the program's install path when --install-dir is absent; with one, the folder is mapped
// onto drive InstallDrive by ProgramFolder instead.
constexpr const char* DefaultInstallRoot = "C:\\";

// Filled by CLI11 from the plan command's arguments: mode is the InstMode to plan for, installDir
// and setup stay empty when not given, and json turns the output into one JSON document.
struct PlanOptions {
    std::string input;
    int mode = 0;
    std::string installDir;
    std::string setup;
    bool json = false;
};

std::string Utf8(std::string_view cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

// The argument must not be null: an empty CP932 string, whose first byte is NUL, is shown as
// "(none)" rather than as an empty value.
std::string OrNone(const char* cp932Text) {
    return cp932Text[0] != 0 ? Utf8(cp932Text) : "(none)";
}

// Reports the message boxes that the program's code showed, then any message
// of the plan's own, and ends the command with exit code 1.
[[noreturn]] void Refuse(const std::string& input, const std::string& message) {
    // The program's boxes come first so its own wording comes before the plan's explanation;
    // RunPlan passes an empty message when the boxes say everything, and then only they are
    // printed.
    for (const ProgramBox& box : ShownProgramBoxes()) {
        PrintProblem(input, Utf8(box.caption.c_str()) + ": " + Utf8(box.text.c_str()));
    }
    if (!message.empty()) {
        PrintProblem(input, message);
    }
    // Exit code 1 travels in CLI::RuntimeError; because the function never returns, each caller
    // carries on as if the step had succeeded.
    throw CLI::RuntimeError(1);
}

// UPDATE.INI at UpdateIniPath: extracted from the package (the package of an
// UPDATE.EXE, or of a folder as fa2 build makes it) as the program does, or
// a copy of the given file.
void PrepareUpdateIni(const PlanOptions& options, std::vector<uint8_t>& package,
                      const ScratchDrive& scratch) {
    // The input kind is chosen in order: a source folder, then a file whose first four bytes look
    // like a package or image, and otherwise a plain UPDATE.INI, which is placed as it is and
    // skips the package steps, so package stays empty.
    if (IsSourceFolder(options.input)) {
        package = ReadFolderOutline(options.input).package;
    } else if (LooksLikePackageOrImage(ReadFileStart(options.input, 4))) {
        package = ReadPackageOutline(ReadPackageFile(options.input)).package;
    } else {
        PlaceUpdateIni(scratch, ReadWholeFile(options.input));
        return;
    }
    // The package is opened and UPDATE.INI extracted by the program's own routines, so a failure
    // here is the one the updater meets at start-up; package is the caller's vector, which RunPlan
    // keeps until ReleasePackage.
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
    // --setup wins; the install folder's SETUP.INI is used only when --setup is empty and that
    // file exists there.
    std::string setup = options.setup;
    if (setup.empty() && !options.installDir.empty() &&
        fs::exists(PathFromUtf8(options.installDir) / SetupIniName)) {
        setup = (PathFromUtf8(options.installDir) / SetupIniName).string();
    }
    // false leaves the identity values as UPDATE.INI gave them, and copy entries then get no probe
    // file.
    if (setup.empty()) {
        return false;
    }
    PlaceSetupIni(scratch, setup);
    // A SETUP.INI the program rejects ends the plan with the key and reason the program recorded
    // in SetupFailure, reported against the SETUP.INI path rather than the input.
    if (!LoadSetupDescription()) {
        Refuse(setup, "the updater stops at start-up at " + std::string(SetupFailure.Key) + ": " +
                          SetupRefusalText(SetupFailure.Reason));
    }
    return true;
}

// Only presence is asked: the offset FindPackageMember gives is discarded, and with no package
// directory open the member is reported as not checked.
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
    // Which case applies is decided by ActionAtDestination from the raw attributes; both replace
    // cases fall out of the switch to "exists".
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

// One UpdateFile or CopyFile key as the run reads it.
struct PlanEntry {
    std::string key;
    std::string passedOverFor; // the variant it is for, when the run passes it over
    bool copy = false;
    std::string path;    // UTF-8
    std::string refused; // why the run refuses it before writing anything
    // An update entry: its member and, with --install-dir, its destination.
    std::string member;
    std::string memberState;
    std::string destination;
    bool passedOverByOverwriteOnly = false;
    // A copy entry: its disc (0: the drive of the latest disc found) and the
    // probe file SETUP.INI names for it.
    int disc = 0;
    std::string probe;
};

// slot indexes the run's selection (UpdateList and the refusal array alike), not the key number; a
// refused entry stops after its path, so it has no member or destination.
PlanEntry DescribeUpdateEntry(const PlanOptions& options, bool overwriteOnly, EntryRefusal refusal,
                              int32_t slot) {
    PlanEntry entry;
    const char* path = UpdateList.Path[slot];
    entry.path = Utf8(path);
    if (refusal != EntryAccepted) {
        entry.refused = EntryRefusalText(refusal);
        return entry;
    }
    // The member name is the tail of the path starting NamePosition bytes in, and that is what the
    // package is searched for.
    const char* name = path + UpdateList.NamePosition[slot];
    entry.member = Utf8(name);
    entry.memberState = MemberState(name);
    // Without --install-dir the destination stays empty and passedOverByOverwriteOnly stays false,
    // since there is nothing on disc to judge.
    if (!options.installDir.empty()) {
        PathBuffer destination;
        InstallDestination(path, destination);
        // The attributes of whatever now stands at the mapped destination decide both its shown
        // state and whether OverwriteOnly passes the entry over.
        const DWORD attributes = GetFileAttributesA(destination);
        entry.destination = DestinationState(attributes);
        entry.passedOverByOverwriteOnly = overwriteOnly && PassedOverByOverwriteOnly(attributes);
    }
    return entry;
}

// Disc 0 gets no probe; a numbered disc gets the DiskCheckFile of the installed SETUP.INI,
// "(none)" when that is empty, and no probe at all when no SETUP.INI was loaded.
PlanEntry DescribeCopyEntry(bool setupLoaded, EntryRefusal refusal, int32_t slot) {
    PlanEntry entry;
    entry.copy = true;
    entry.path = Utf8(CopyList.Path[slot]);
    entry.disc = CopyList.DiscNumber[slot];
    if (refusal != EntryAccepted) {
        entry.refused = EntryRefusalText(refusal);
    } else if (setupLoaded && entry.disc != 0) {
        entry.probe = OrNone(SetupDescription.DiskCheckFile[entry.disc]);
    }
    return entry;
}

// Reads the keys of one list as the run reads them: each that applies to
// the install variant (its slot in the run's selection), or is passed over.
void PlanList(EntryList list, const std::function<PlanEntry(int32_t slot)>& describe,
              std::vector<PlanEntry>& entries) {
    // n runs over key numbers up to the list's capacity and stops at the first ReadListEntry
    // failure, so a gap ends the list; slot counts only the keys the run selects, matching its
    // selection arrays. For keys 0 (selected), 1 (another variant) and 2 (selected), slots 0 and 1
    // go to keys 0 and 2.
    char key[TextBufferSize];
    PathBuffer value;
    const int capacity = list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
    int32_t slot = 0;
    for (int n = 0; n < capacity; ++n) {
        const char* selected = nullptr;
        if (!ReadListEntry(list, n, key, value, selected)) {
            break;
        }
        PlanEntry entry;
        if (selected == nullptr) {
            // A passed-over key takes no slot; its variant is the first byte of the value as read.
            entry.passedOverFor = Utf8(std::string(1, value[0]));
        } else {
            entry = describe(slot++);
        }
        // Set after describe, which builds a fresh entry without a key.
        entry.key = key;
        entries.push_back(std::move(entry));
    }
}

// "KEY: what the run does with it", one line.
std::string EntryLine(const PlanEntry& entry) {
    // Passed-over keys come first; a refused copy shows only its path and reason, while a refused
    // update entry still shows where it would have gone. A copy on disc 2 with probe X reads "KEY:
    // disc 2 (probe X): P -> install folder\P, or into the install folder when a folder".
    std::string line = entry.key + ": ";
    if (!entry.passedOverFor.empty()) {
        return line + "passed over: for install variant " + entry.passedOverFor;
    }
    if (entry.copy) {
        if (!entry.refused.empty()) {
            return line + entry.path + ", REFUSED: " + entry.refused;
        }
        line += entry.disc == 0 ? "from the drive of the latest disc found"
                                : "disc " + std::to_string(entry.disc);
        line += entry.probe.empty() ? "" : " (probe " + entry.probe + ")";
        return line + ": " + entry.path + " -> install folder\\" + entry.path +
               ", or into the install folder when a folder";
    }
    line += entry.path + " -> install folder\\" + entry.path;
    if (!entry.refused.empty()) {
        return line + ", REFUSED: " + entry.refused;
    }
    line += ", member " + entry.member + " (" + entry.memberState + ")";
    if (!entry.destination.empty()) {
        line += ", destination " + entry.destination;
    }
    return line + (entry.passedOverByOverwriteOnly ? ", passed over: OverwriteOnly" : "");
}

// An empty text becomes JSON null, so fields passed through here show absence as null rather than
// "".
std::string OrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

std::string EntryJson(const PlanEntry& entry) {
    // read is false for passed-over keys, whose path is then null; written narrows it to accepted
    // update entries, the only ones with a member, and disc is given only for copy entries that
    // were read.
    const bool read = entry.passedOverFor.empty();
    const bool written = read && entry.refused.empty() && !entry.copy;
    return JsonObject()
        .Add("key", JsonString(entry.key))
        .Add("passedOverFor", OrNull(entry.passedOverFor))
        .Add("path", read ? JsonString(entry.path) : "null")
        .Add("refused", OrNull(entry.refused))
        .Add("member", written ? JsonString(entry.member) : "null")
        .Add("memberState", written ? JsonString(entry.memberState) : "null")
        .Add("destination", OrNull(entry.destination))
        .Add("passedOverByOverwriteOnly", JsonBool(entry.passedOverByOverwriteOnly))
        .Add("disc", read && entry.copy ? JsonNumber(static_cast<uint64_t>(entry.disc)) : "null")
        .Add("probe", OrNull(entry.probe))
        .Text();
}

std::string VerdictJson(const RunVerdict& verdict) {
    // Indexed by the outcome's enum value, so this order must follow RunVerdict::Outcome's
    // enumerators.
    static constexpr const char* Outcomes[] = {"goes through", "stops before writing",
                                               "stops after writing"};
    std::vector<std::string> messages;
    // Messages come from the program in CP932 and are converted; written keys go out as they are.
    for (const std::string& message : verdict.messages) {
        messages.push_back(JsonString(Utf8(message)));
    }
    std::vector<std::string> written;
    for (const std::string& key : verdict.written) {
        written.push_back(JsonString(key));
    }
    std::vector<std::string> discs;
    for (const int disc : verdict.discs) {
        discs.push_back(JsonNumber(static_cast<uint64_t>(disc)));
    }
    return JsonObject()
        .Add("outcome", JsonString(Outcomes[static_cast<size_t>(verdict.outcome)]))
        .Add("key", OrNull(verdict.key))
        .Add("reason", OrNull(verdict.reason))
        .Add("messages", JsonArray(messages))
        .Add("written", JsonArray(written))
        .Add("discs", JsonArray(discs))
        .Add("text", JsonString(VerdictLine(verdict)))
        .Text();
}

// The order matters: the install root and UPDATE.INI come first, then the identity, the
// update-only values and the install record, then the installed SETUP.INI, which replaces the
// identity values, so fields gathered before it show UPDATE.INI's identity and the later ones the
// installed one.
void RunPlan(const PlanOptions& options) {
    StartProgramRun();
    const ScratchDrive scratch;
    std::string installRoot = DefaultInstallRoot;
    if (!options.installDir.empty()) {
        // A given install folder must exist as a folder; this throws before anything is read.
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
    // Missing keys are made quiet before the update-only values are read, as in the updater's own
    // run.
    MissingKeyQuiet = 1;
    ReadUpdateOnlyValues();
    // The requested variant and the install root go into the program's install record before the
    // run is predicted and its entries are read.
    InstallRecord.InstMode = options.mode;
    lstrcpyA(InstallRecord.InstPath, installRoot.c_str());

    std::vector<std::pair<std::string, std::string>> fields = {
        {"CompanyName", Utf8(SetupDescription.CompanyName)},
        {"GameTitle", Utf8(SetupDescription.GameTitle)},
        {"GameClass", Utf8(SetupDescription.GameClass)},
        {"GameDir", Utf8(SetupDescription.GameDir)},
        {"GameTitleA", OrNone(GameTitleA)},
        {"InstallVersion", OrNone(InstallVersion)}};
    char installKey[TextBufferSize];
    // The registry key is built with the program's own format from CompanyName and GameDir as
    // UPDATE.INI gives them, before any installed SETUP.INI replaces them.
    wsprintfA(installKey, InstallKeyFormat, SetupDescription.CompanyName, SetupDescription.GameDir);
    fields.emplace_back("Registry key", "HKEY_CURRENT_USER\\" + Utf8(installKey));
    fields.emplace_back("InstMode", std::to_string(options.mode));

    const bool setupLoaded = LoadInstalledSetup(options, scratch);
    if (setupLoaded) {
        fields.emplace_back("Installed title", Utf8(SetupDescription.GameTitle));
        fields.emplace_back("Installed class", Utf8(SetupDescription.GameClass));
    }
    const uint32_t required = ReadRequiredDiskSpace();
    fields.emplace_back(RequiredDiskSpaceKey,
                        required == 0 ? "no check" : std::to_string(required) + " bytes");
    const bool overwriteOnly = ReadOverwriteOnly() != 0;
    fields.emplace_back(OverwriteOnlyKey, overwriteOnly ? "on" : "off");

    // The prediction is told whether an install folder was given, since only then can a folder
    // standing where a member goes be seen.
    const RunVerdict verdict = PredictUpdateRun(!options.installDir.empty());
    EntryCheckRecord check;
    // check.Update and check.Copy hold one refusal per selected slot; the lambdas pass on the slot
    // PlanList hands out, so each entry meets its own refusal.
    CheckSelectedEntries(&check);
    std::vector<PlanEntry> entries;
    PlanList(
        UpdateFileList,
        [&](int32_t slot) {
            return DescribeUpdateEntry(options, overwriteOnly, check.Update[slot], slot);
        },
        entries);
    PlanList(
        CopyFileList,
        [&](int32_t slot) { return DescribeCopyEntry(setupLoaded, check.Copy[slot], slot); },
        entries);
    // Released only after MemberState has looked up every accepted member in the package.
    ReleasePackage();

    if (options.json) {
        std::vector<std::string> shown;
        for (const auto& [name, value] : fields) {
            shown.push_back(
                JsonObject().Add("name", JsonString(name)).Add("value", JsonString(value)).Text());
        }
        std::vector<std::string> items;
        for (const PlanEntry& entry : entries) {
            items.push_back(EntryJson(entry));
        }
        PrintJson(JsonObject()
                      .Add("input", JsonString(options.input))
                      .Add("fields", JsonArray(shown))
                      .Add("entries", JsonArray(items))
                      .Add("verdict", VerdictJson(verdict)));
    } else {
        for (const auto& [name, value] : fields) {
            std::cout << name << ": " << value << '\n';
        }
        for (const PlanEntry& entry : entries) {
            std::cout << EntryLine(entry) << '\n';
        }
        std::cout << "Verdict: " << VerdictLine(verdict) << '\n';
    }
    // The plan is printed first; any verdict other than going through then ends with exit code 1.
    if (verdict.outcome != RunVerdict::Outcome::GoesThrough) {
        throw CLI::RuntimeError(1);
    }
}

} // namespace

void AddPlanCommand(CLI::App& app) {
    // Shared so the callback, which runs after this function returns, still holds the options
    // CLI11 parses into.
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
    command->add_option("--mode", options->mode, "the install variant (InstMode)")
        ->type_name("N")
        ->required();
    command
        ->add_option("--install-dir", options->installDir,
                     "the install folder: shows what each destination is there")
        ->type_name("DIR");
    command
        ->add_option("--setup", options->setup,
                     "the installed SETUP.INI (default: the one in --install-dir)")
        ->type_name("SETUP.INI");
    command->add_flag("--json", options->json, JsonHelp);
    command->callback([options] { RunPlan(*options); });
}
