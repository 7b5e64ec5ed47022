#include "tools/fa2/lint/checks.h"

#include "tools/fa2/program/program_files.h"

#include "archive/package.h"
#include "common/messages.h"
#include "platform/cp932.h"

#include <algorithm>
#include <map>

namespace {

// The install folder lint checks entries in is C:\, the shortest; an
// entry's path is expected to fit one of this many bytes as well (a
// warning).
constexpr const char* ShortestInstallFolder = "C:\\";
constexpr int AssumedInstallFolderBytes = 100;
constexpr size_t MemberNameLimit = PackageNameSize - 1;

std::string Utf8(std::string_view cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

std::string Quoted(std::string_view cp932Text) {
    std::string quoted = "\"";
    quoted += Utf8(cp932Text);
    quoted += '"';
    return quoted;
}

// The parts appended in order (GCC 12 misreads "literal" + std::string at -O2
// as overlapping copies).
template <typename... Parts> std::string Text(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

LintFinding Finding(const std::string& file, const std::string& key, const std::string& problem,
                    bool error, FindingOrder order) {
    return {file, key, problem, error, order};
}

FindingOrder EntryOrder(EntryList list, int number) {
    return {FindingGroup::Entries, static_cast<int>(list), number};
}

// A folder path of that many bytes, "C:\xxx...", that ends in no separator.
std::string InstallFolderOf(int bytes) {
    std::string folder = ShortestInstallFolder;
    folder.resize(static_cast<size_t>(bytes), 'x');
    return folder;
}

// What each variant's run makes of one entry, by key.
struct EntryVerdicts {
    EntryList list;
    int number;
    std::string path;
    int32_t disc;
    bool memberFound;
    std::map<EntryRefusal, std::vector<int32_t>> variants; // refusal -> the variants
};

// The entries that some variant's run selects, by list and number.
std::map<std::pair<int, int>, EntryVerdicts> SelectedEntries(const UpdateModel& model) {
    std::map<std::pair<int, int>, EntryVerdicts> selected;
    for (const VariantRun& run : model.runs) {
        for (const SelectedEntry& entry : run.entries) {
            auto [at, added] = selected.try_emplace(
                {entry.list, entry.number},
                EntryVerdicts{
                    entry.list, entry.number, entry.path, entry.disc, entry.memberFound, {}});
            at->second.variants[entry.refusal].push_back(run.variant);
        }
    }
    return selected;
}

// Whether every run that selects the entry accepts its path.
bool Accepted(const EntryVerdicts& entry) {
    return entry.variants.size() == 1 && entry.variants.begin()->first == EntryAccepted;
}

std::string VariantList(const UpdateModel& model, const std::vector<int32_t>& variants) {
    std::string list;
    for (size_t i = 0; i < variants.size(); ++i) {
        list += Text(i == 0 ? "" : ", ", VariantName(model, variants[i]));
    }
    return list;
}

} // namespace

std::vector<LintFinding> CheckIdentityKeys(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const std::string& key : model.missingIdentityKeys) {
        findings.push_back(Finding(model.iniLabel, key,
                                   "missing or empty in [SETUP]: the updater stops at start-up",
                                   true, {FindingGroup::SetupKeys}));
    }
    return findings;
}

std::vector<LintFinding> CheckSetupIni(const UpdateModel& model) {
    if (!model.setup || model.setup->loaded) {
        return {};
    }
    return {Finding(model.setupLabel, model.setup->key, model.setup->problem, true,
                    {FindingGroup::SetupIni})};
}

std::vector<LintFinding> CheckVariantPrefixes(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const ListKey& key : model.keys) {
        if (key.reached && key.variant && (*key.variant < 0 || *key.variant > 9)) {
            findings.push_back(
                Finding(model.iniLabel, key.key,
                        Text("the variant prefix '", Utf8(key.value.substr(0, 1)),
                             "' is not a digit: no install variant selects the entry"),
                        true, EntryOrder(key.list, key.number)));
        }
    }
    return findings;
}

std::vector<LintFinding> CheckRefusedEntries(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const auto& [place, entry] : SelectedEntries(model)) {
        const std::string key = ListKeyName(entry.list, entry.number);
        const FindingOrder order = EntryOrder(entry.list, entry.number);
        for (const auto& [refusal, variants] : entry.variants) {
            if (refusal == EntryAccepted) {
                continue;
            }
            std::string problem = Text(Quoted(entry.path), " ", EntryRefusalText(refusal));
            if (refusal == EntryNoDiscBefore) {
                problem += Text(" (", VariantList(model, variants), ")");
            } else if (refusal == EntryTooLong || refusal == EntrySourceTooLong) {
                problem += Text(", even for the install folder ", ShortestInstallFolder);
            }
            findings.push_back(Finding(
                model.iniLabel, key, problem + ": the updater refuses it and stops", true, order));
        }
        if (!Accepted(entry)) {
            continue;
        }
        int longest = AssumedInstallFolderBytes;
        while (CheckEntryPath(entry.path.c_str(), InstallFolderOf(longest).c_str()) !=
               EntryAccepted) {
            --longest;
        }
        if (longest < AssumedInstallFolderBytes) {
            findings.push_back(
                Finding(model.iniLabel, key,
                        Text(Quoted(entry.path), " fits an install folder of at most ",
                             std::to_string(longest), " bytes (fa2 lint assumes ",
                             std::to_string(AssumedInstallFolderBytes),
                             "): in a longer one the updater refuses it and stops"),
                        false, order));
        }
    }
    return findings;
}

std::vector<LintFinding> CheckMembers(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const auto& [place, entry] : SelectedEntries(model)) {
        if (entry.list != UpdateFileList || !Accepted(entry)) {
            continue;
        }
        const std::string key = ListKeyName(entry.list, entry.number);
        const std::string name = MemberNameOf(entry.path.c_str());
        if (name.size() > MemberNameLimit) {
            findings.push_back(
                Finding(model.iniLabel, key,
                        Text("member name ", Quoted(name), " is ", std::to_string(name.size()),
                             " bytes long: a package member's name has at most 14"),
                        true, EntryOrder(entry.list, entry.number)));
            continue;
        }
        if (model.hasPackage && !entry.memberFound) {
            // With OverwriteOnly, the run passes the entry over where nothing
            // is at its destination, and stops where a file is.
            const std::string where =
                model.overwriteOnly
                    ? Text(" where install folder\\", Utf8(entry.path), " exists (OverwriteOnly)")
                    : "";
            findings.push_back(
                Finding(model.iniLabel, key,
                        Text("member ", Utf8(name),
                             " is not in the package: the updater stops here", where, " with ",
                             Quoted(MemberMissingMessage), " after writing the entries before it"),
                        true, EntryOrder(entry.list, entry.number)));
        }
    }
    return findings;
}

std::vector<LintFinding> CheckDiscs(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    if (!model.setup || !model.setup->loaded) {
        return findings;
    }
    for (const auto& [place, entry] : SelectedEntries(model)) {
        if (entry.list != CopyFileList || entry.disc < 1 || entry.disc > 9 || !Accepted(entry) ||
            !model.setup->diskCheckFiles[static_cast<size_t>(entry.disc)].empty()) {
            continue;
        }
        const std::string number = std::to_string(entry.disc);
        findings.push_back(
            Finding(model.iniLabel, ListKeyName(entry.list, entry.number),
                    Text("disc ", number, " has no DiskCheckFile", number,
                         " in SETUP.INI: the updater takes any disc in a CD-ROM drive for it"),
                    false, EntryOrder(entry.list, entry.number)));
    }
    return findings;
}

std::vector<LintFinding> CheckHiddenKeys(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const ListKey& key : model.keys) {
        if (key.reached) {
            continue;
        }
        const int capacity = key.list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
        std::string problem = "never read: ";
        if (key.number >= capacity) {
            problem += Text("the updater reads the list up to ",
                            ListKeyName(key.list, capacity - 1), " only");
        } else {
            problem += Text(ListKeyName(key.list, model.firstMissing[key.list]),
                            " is missing or empty, and the updater stops reading the list there");
        }
        findings.push_back(
            Finding(model.iniLabel, key.key, problem, true, {FindingGroup::HiddenKeys}));
    }
    for (const std::string& unpadded : model.unpaddedKeys) {
        // Built by appending: GCC 12 misreads std::string::insert at -O2 as
        // overlapping copies.
        std::string padded = unpadded.substr(0, unpadded.size() - 1);
        padded += '0';
        padded += unpadded.back();
        findings.push_back(Finding(model.iniLabel, unpadded,
                                   Text("never read: the updater reads the key ", padded), true,
                                   {FindingGroup::HiddenKeys}));
    }
    return findings;
}

std::vector<LintFinding> CheckSomethingApplies(const UpdateModel& model) {
    if (std::any_of(model.runs.begin(), model.runs.end(),
                    [](const VariantRun& run) { return !run.entries.empty(); })) {
        return {};
    }
    std::string problem = "no UpdateFile or CopyFile entry applies";
    if (model.mode) {
        problem += Text(" to install variant ", std::to_string(*model.mode));
    }
    problem += Text(": the updater stops with ", Quoted(NothingSelectedMessage));
    return {Finding(model.iniLabel, UpdateIniUpdateSection, problem, true,
                    {FindingGroup::NothingApplies})};
}

std::vector<LintFinding> CheckDiskSpace(const UpdateModel& model) {
    bool writes = false;
    uint64_t most = 0;
    int32_t mostVariant = model.variants.empty() ? OtherVariant : model.variants.front();
    for (const VariantRun& run : model.runs) {
        writes =
            writes ||
            std::any_of(run.entries.begin(), run.entries.end(), [](const SelectedEntry& entry) {
                return entry.list == UpdateFileList && entry.refusal == EntryAccepted;
            });
        if (run.memberBytes > most) {
            most = run.memberBytes;
            mostVariant = run.variant;
        }
    }
    if (!writes) {
        return {};
    }
    const std::string needs =
        Text(std::to_string(most), " bytes of members for ", VariantName(model, mostVariant));
    const FindingOrder order{FindingGroup::DiskSpace};
    if (model.required == 0) {
        std::string problem = model.requiredPresent ? "0 or no number" : "missing";
        problem += ": the updater checks no free space before it writes";
        if (model.hasPackage && most > 0) {
            problem += Text(" (", needs, ")");
        }
        return {Finding(model.iniLabel, RequiredDiskSpaceKey, problem, false, order)};
    }
    if (model.hasPackage && model.required < most) {
        return {Finding(model.iniLabel, RequiredDiskSpaceKey,
                        Text(std::to_string(model.required), " bytes is below the ", needs), false,
                        order)};
    }
    return {};
}

std::vector<LintFinding> CheckUnusedMembers(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const MemberUse& member : model.members) {
        if (member.used) {
            continue;
        }
        const std::string problem =
            member.shadowed ? "never written: the member before it with the same name is the one "
                              "the updater finds"
                            : "no entry writes it";
        findings.push_back(Finding(model.packageLabel, Text("member ", member.label), problem,
                                   false, {FindingGroup::UnusedMembers}));
    }
    return findings;
}
