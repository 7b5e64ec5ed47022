/*
 * Runs the lint checks: each one reads the UpdateModel and returns findings, each naming a file, a
 * key, the problem text, whether it is an error, and a FindingOrder used for sorting. The checks
 * keep no state of their own and read the model only. Most entry checks go through
 * SelectedEntries, which merges every variant run's verdict on an entry into one record, so an
 * entry is reported once, together with the variants that refuse it. Shift-JIS text is quoted
 * through Quoted, which converts it to UTF-8 lossily. Paths are judged by calling CheckEntryPath,
 * SplitDiscPrefix and MemberNameOf, so the findings follow those functions' verdicts.
 */
#include "tools/fa2/lint/checks.h"

#include "tools/fa2/host/host.h"
#include "tools/fa2/program/program_files.h"
#include "tools/fa2/shown_text.h"

#include "archive/package.h"
#include "common/messages.h"
#include "platform/cp932.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace {

// The install folder lint checks entries in is C:\, the shortest; an
// entry's path is expected to fit one of this many bytes as well (a
// warning).
constexpr const char* ShortestInstallFolder = "C:\\";
// Start of the longest-folder search in CheckRefusedEntries; a path that fits a folder this long
// gets no warning.
constexpr int AssumedInstallFolderBytes = 100;
// One below PackageNameSize; CheckMembers reports a longer member name as an error.
constexpr size_t MemberNameLimit = PackageNameSize - 1;

std::string Utf8(std::string_view cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

// Wraps the converted text in double quotes without escaping, so a quote inside the name shows as
// it is.
std::string Quoted(std::string_view cp932Text) {
    std::string quoted = "\"";
    quoted += Utf8(cp932Text);
    quoted += '"';
    return quoted;
}

// The parts appended in order (GCC 12 misreads "literal" + std::string at -O2
// as overlapping copies).
template <typename... Parts> std::string Text(const Parts&... parts) {
    // A left fold over +=: each part, a literal or a std::string, is appended in argument order,
    // so Text("a", s, "b") gives "a", then s, then "b".
    std::string text;
    (text += ... += parts);
    return text;
}

LintFinding Finding(const std::string& file, const std::string& key, const std::string& problem,
                    bool error, FindingOrder order) {
    return {file, key, problem, error, order};
}

// Entry findings sort within the Entries group by list, then by key number.
FindingOrder EntryOrder(EntryList list, int number) {
    return {FindingGroup::Entries, static_cast<int>(list), number};
}

// A folder path of that many bytes, "C:\xxx...", that ends in no separator.
std::string InstallFolderOf(int bytes) {
    std::string folder = ShortestInstallFolder;
    // Pads with 'x' up to the byte count, so 8 gives "C:\xxxxx"; a count below 3 cuts into "C:\"
    // itself.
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
            // try_emplace keeps the first run's path, disc and memberFound for the entry. Later
            // runs only add their variant under the refusal they reached. Because the map is keyed
            // by (list, number), entries come out by list, then by number.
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
    // True only when EntryAccepted is the single refusal recorded. An entry that one variant
    // accepts and another refuses counts as not accepted, and its refusal is reported instead.
    return entry.variants.size() == 1 && entry.variants.begin()->first == EntryAccepted;
}

// How findings name a member: its name in quotes, so that blanks show, or
// "#n" for one without a name.
std::string MemberKey(const std::string& label, const std::string& cp932Name) {
    // An empty name falls back to the label, giving either "member " plus the label or "member "
    // plus the quoted name.
    return cp932Name.empty() ? Text("member ", label) : Text("member ", Quoted(cp932Name));
}

// The path with each forward slash turned into a backslash ('/' is never
// the second byte of a double-byte character).
std::string WithBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The number of digits that the text starts with.
size_t LeadingDigits(std::string_view text) {
    size_t digits = 0;
    // Stops at the first non-digit or at the end: "12,a" gives 2 and "" gives 0.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    return digits;
}

// An UPDATE.INI or SETUP.INI whose encoding is not Shift-JIS. What a
// byte order mark does depends on the platform's profile reader: read as
// Shift-JIS (as fa2 reads it, and any reader that does not look for it) it
// is part of the text; a reader that honours it (Wine's, for UTF-8 and
// UTF-16) converts the text to the system's code page instead.
std::optional<LintFinding> EncodingFinding(const std::string& file, const FileEncoding& encoding,
                                           int place) {
    const TextEncoding kind = encoding.encoding;
    // Shift-JIS needs no finding; every other kind becomes an error.
    if (kind == TextEncoding::ShiftJis) {
        return std::nullopt;
    }
    // Every kind's message starts the same way, then explains how that kind's bytes read as
    // Shift-JIS.
    std::string problem =
        Text("the file is ", TextEncodingName(kind), ", not Shift-JIS (code page 932): ");
    // Plain UTF-8 carries no mark, so the message shows the recorded line as Shift-JIS makes it.
    if (kind == TextEncoding::Utf8) {
        problem += Text("the updater reads its bytes as Shift-JIS, so line ",
                        std::to_string(encoding.line), ", \"", ShownName(encoding.lineText),
                        "\", reads as ", Quoted(encoding.lineText),
                        "; save it as Shift-JIS (code page 932)");
    } else {
        problem +=
            kind == TextEncoding::Utf8Bom
                ? "read as Shift-JIS, the mark (bytes EF BB BF) becomes part of its first line"
                : "read as Shift-JIS, no key reads as written (a NUL byte stands beside every "
                  "ASCII character)";
        // Only kinds other than the two UTF-16 ones, such as UTF-8 with a mark, get the note about
        // readers that honour the mark.
        if (kind != TextEncoding::Utf16Le && kind != TextEncoding::Utf16Be) {
            problem += ", and a profile reader that honours the mark converts the text to the "
                       "system's code page, which is 932 only on a Japanese Windows";
        }
        problem += "; save it as Shift-JIS (code page 932), and fa2 lint checks its keys";
    }
    // The place, 0 for UPDATE.INI and 1 for SETUP.INI, keeps the two findings in that order within
    // the Encodings group.
    return Finding(file, "encoding", problem, true, {FindingGroup::Encodings, place});
}

std::string VariantList(const UpdateModel& model, const std::vector<int32_t>& variants) {
    std::string list;
    // Joins variant names with commas: variants {1, 3} give the name of 1, a comma, then the name
    // of 3.
    for (size_t i = 0; i < variants.size(); ++i) {
        list += Text(i == 0 ? "" : ", ", VariantName(model, variants[i]));
    }
    return list;
}

} // namespace

std::vector<LintFinding> CheckEncodings(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    if (auto finding = EncodingFinding(model.iniLabel, model.iniEncoding, 0)) {
        findings.push_back(*finding);
    }
    // SETUP.INI is checked only when the model has one.
    if (model.setup) {
        if (auto finding = EncodingFinding(model.setupLabel, model.setup->encoding, 1)) {
            findings.push_back(*finding);
        }
    }
    return findings;
}

std::vector<LintFinding> CheckRefusedFiles(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const RefusedFile& file : model.refusedFiles) {
        // Named from the folder, so that a file of a subfolder shows where.
        const std::filesystem::path path = PathFromUtf8(file.path);
        // lexically_relative works on the path text alone. When the two paths cannot be related it
        // returns an empty path, and the bare file name is shown instead.
        const std::filesystem::path relative =
            path.lexically_relative(PathFromUtf8(model.packageLabel));
        const std::string name = Utf8FromPath(relative.empty() ? path.filename() : relative);
        // Each refused file is an error in the FolderFiles group. Its problem text is the model's
        // reason, passed through ShownName.
        findings.push_back(Finding(model.packageLabel, Text("file \"", ShownName(name), "\""),
                                   Text(ShownName(file.problem),
                                        ": fa2 build refuses the folder; fa2 lint checks the rest"),
                                   true, {FindingGroup::FolderFiles}));
    }
    return findings;
}

std::vector<LintFinding> CheckIdentityKeys(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    // One error per missing key the model recorded.
    for (const std::string& key : model.missingIdentityKeys) {
        findings.push_back(Finding(model.iniLabel, key,
                                   "missing or empty in [SETUP]: the updater stops at start-up",
                                   true, {FindingGroup::SetupKeys}));
    }
    return findings;
}

std::vector<LintFinding> CheckSetupIni(const UpdateModel& model) {
    // No finding when there is no SETUP.INI, when it loaded, or when its encoding hides its keys;
    // CheckEncodings already reports that last case.
    if (!model.setup || model.setup->loaded || HidesKeys(model.setup->encoding.encoding)) {
        return {};
    }
    return {Finding(model.setupLabel, model.setup->key, model.setup->problem, true,
                    {FindingGroup::SetupIni})};
}

std::vector<LintFinding> CheckVariantPrefixes(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const ListKey& key : model.keys) {
        // Only keys the run reaches whose variant lies outside 0 to 9; the message shows the
        // value's first byte as the prefix.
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
        // Gives one error per refusal other than EntryAccepted, so an entry refused in two ways by
        // different variants yields two findings.
        for (const auto& [refusal, variants] : entry.variants) {
            if (refusal == EntryAccepted) {
                continue;
            }
            std::string problem = Text(Quoted(entry.path), " ", EntryRefusalText(refusal));
            // EntryNoDiscBefore names the refusing variants; the two length refusals add that they
            // hold even for the shortest folder.
            if (refusal == EntryNoDiscBefore) {
                problem += Text(" (", VariantList(model, variants), ")");
            } else if (refusal == EntryTooLong || refusal == EntrySourceTooLong) {
                problem += Text(", even for the install folder ", ShortestInstallFolder);
            }
            findings.push_back(Finding(
                model.iniLabel, key, problem + ": the updater refuses it and stops", true, order));
        }
        // The length warning below applies only to entries that every run accepts.
        if (!Accepted(entry)) {
            continue;
        }
        // Counts down from 100 until CheckEntryPath accepts the path under a folder of that many
        // bytes. If 100 and 99 are refused and 98 is accepted, longest is 98 and a warning
        // follows.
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
        // Only update entries that every run accepts have a member to check.
        if (entry.list != UpdateFileList || !Accepted(entry)) {
            continue;
        }
        const std::string key = ListKeyName(entry.list, entry.number);
        // MemberNameOf gives the member name that both the length check and the missing-member
        // check use.
        const std::string name = MemberNameOf(entry.path.c_str());
        // A name over the limit cannot match any member, so the missing-member check below is
        // skipped for it.
        if (name.size() > MemberNameLimit) {
            findings.push_back(
                Finding(model.iniLabel, key,
                        Text("member name ", Quoted(name), " is ", std::to_string(name.size()),
                             " bytes long: a package member's name has at most 14"),
                        true, EntryOrder(entry.list, entry.number)));
            continue;
        }
        // Missing members are checked only when there is a package to look in.
        if (model.hasPackage && !entry.memberFound) {
            // With OverwriteOnly, the run passes the entry over where nothing
            // is at its destination, and stops where a file is.
            const std::string where =
                model.overwriteOnly
                    ? Text(" where install folder\\", Utf8(entry.path), " exists (OverwriteOnly)")
                    : "";
            findings.push_back(
                Finding(model.iniLabel, key,
                        Text("member ", Quoted(name),
                             " is not in the package: the updater stops here", where, " with ",
                             Quoted(MemberMissingMessage), " after writing the entries before it"),
                        true, EntryOrder(entry.list, entry.number)));
        }
    }
    return findings;
}

std::vector<LintFinding> CheckDiscs(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    // Disc checks need a loaded SETUP.INI, whose DiskCheckFile keys they read.
    if (!model.setup || !model.setup->loaded) {
        return findings;
    }
    for (const auto& [place, entry] : SelectedEntries(model)) {
        // Skips entries without a disc prefix (disc 0) and discs outside 1 to 9, which also keeps
        // the index into diskCheckFiles to those values. It also skips entries whose disc has a
        // check file.
        if (entry.list != CopyFileList || entry.disc < 1 || entry.disc > 9 || !Accepted(entry) ||
            !model.setup->diskCheckFiles[static_cast<size_t>(entry.disc)].empty()) {
            continue;
        }
        const std::string number = std::to_string(entry.disc);
        // A warning, not an error: the updater still runs, but accepts any disc.
        findings.push_back(
            Finding(model.iniLabel, ListKeyName(entry.list, entry.number),
                    Text("disc ", number, " has no DiskCheckFile", number,
                         " in SETUP.INI: the updater takes any disc in a CD-ROM drive for it"),
                    false, EntryOrder(entry.list, entry.number)));
    }
    return findings;
}

std::vector<LintFinding> CheckPathHints(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const ListKey& key : model.keys) {
        // Keys the run never reaches get no hints; CheckHiddenKeys reports them.
        if (!key.reached) {
            continue;
        }
        const FindingOrder order = EntryOrder(key.list, key.number);
        // Each hint is a warning placed at the key's position in the Entries group.
        const auto hint = [&](const std::string& problem) {
            findings.push_back(Finding(model.iniLabel, key.key, problem, false, order));
        };
        // Two digits or more and a comma, where VariantPrefix saw no prefix.
        const size_t variantDigits = LeadingDigits(key.value);
        // Fires only when no variant was read: "12,A.DAT" has two digits and then a comma, so the
        // hint says the whole value is taken as the entry.
        if (!key.variant && variantDigits >= 2 && key.value.size() > variantDigits &&
            key.value[variantDigits] == ',') {
            hint(Text(Quoted(key.value), " starts with ", key.value.substr(0, variantDigits),
                      " and a comma, but a variant prefix is one digit: the updater reads no "
                      "prefix and takes the whole value as the entry, for every install variant"));
        }
        // Starts as the entry text; for CopyFile it becomes the text after the disc prefix
        // whenever SplitDiscPrefix finds one.
        std::string path = key.entry;
        if (key.list == CopyFileList) {
            const size_t discDigits = LeadingDigits(key.entry);
            int32_t disc = 0;
            const char* discPath = nullptr;
            if (SplitDiscPrefix(key.entry.c_str(), disc, discPath)) {
                path = discPath;
            }
            // Two digits or more and a colon, where SplitDiscPrefix saw no disc.
            if (disc == 0 && path == key.entry && discDigits >= 2 &&
                key.entry.size() > discDigits && key.entry[discDigits] == ':') {
                // Reached when the entry passed SplitDiscPrefix untouched: "10:A.DAT" has two
                // digits and a colon, so the whole text stays the path.
                hint(Text(Quoted(key.entry), " starts with ", key.entry.substr(0, discDigits),
                          " and a colon, but a disc prefix is one digit (discs 1 to 9): the "
                          "updater reads no disc prefix and takes ",
                          Quoted(path), " as the path"));
            }
        }
        // A path without a forward slash needs no slash hint.
        if (path.find('/') == std::string::npos) {
            continue;
        }
        const std::string member = MemberNameOf(path.c_str());
        // When the slash lies in the part that MemberNameOf returns, the member looked for
        // contains that slash, so the hint names it. Otherwise the general backslash hint is
        // given.
        if (key.list == UpdateFileList && member.find('/') != std::string::npos) {
            hint(Text(Quoted(path),
                      " holds a forward slash: the updater takes the member name after the last "
                      "backslash only, so it looks for the member ",
                      Quoted(member), "; write ", Quoted(WithBackslashes(path))));
        } else {
            hint(Text(Quoted(path),
                      " holds a forward slash, where the updater's paths use a "
                      "backslash: write ",
                      Quoted(WithBackslashes(path))));
        }
    }
    return findings;
}

std::vector<LintFinding> CheckHiddenKeys(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const ListKey& key : model.keys) {
        if (key.reached) {
            continue;
        }
        // An unreached key is either at or past the list's capacity, or behind the list's first
        // missing number.
        const int capacity = key.list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
        std::string problem = "never read: ";
        // A key numbered at or past the capacity lies beyond the last key read, which is capacity
        // - 1.
        if (key.number >= capacity) {
            problem += Text("the updater reads the list up to ",
                            ListKeyName(key.list, capacity - 1), " only");
        } else {
            // Otherwise a gap hides the key: the message names the list's first missing key, as
            // the model recorded it.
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

std::vector<LintFinding> CheckUnknownKeys(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const UnknownKey& unknown : model.unknownKeys) {
        std::string problem = Text("not a key that the updater reads in [", unknown.section,
                                   "]: did you mean ", unknown.known);
        // When the near key belongs to the other section, the question names that section. A key
        // found in the setup section is pointed to the update section, and any other key to the
        // setup section.
        if (unknown.otherSection) {
            // lstrcmpiA compares the section names without regard to case.
            const bool inSetup = lstrcmpiA(unknown.section, UpdateIniSetupSection) == 0;
            problem += Text(" in [", inSetup ? UpdateIniUpdateSection : UpdateIniSetupSection, "]");
        }
        problem += '?';
        findings.push_back(
            Finding(model.iniLabel, Utf8(unknown.key), problem, false, {FindingGroup::HiddenKeys}));
    }
    return findings;
}

std::vector<LintFinding> CheckSomethingApplies(const UpdateModel& model) {
    // Each such finding is an error on the update section that quotes NothingSelectedMessage.
    const auto nothingFor = [&](const std::string& whom) {
        return Finding(model.iniLabel, UpdateIniUpdateSection,
                       Text("no UpdateFile or CopyFile entry applies", whom,
                            ": the updater stops with ", Quoted(NothingSelectedMessage)),
                       true, {FindingGroup::NothingApplies});
    };
    // The variants that must find an entry: the one asked for, else those
    // that SETUP.INI defines; without either, any one.
    std::vector<int32_t> mustApply;
    std::string defined;
    // An asked mode wins over InstallSelects. Mode 2 gives mustApply {2}; no mode with
    // InstallSelects 3 gives {0, 1, 2}.
    if (model.mode) {
        mustApply = {*model.mode};
    } else if (model.setup && model.setup->installSelects > 0) {
        for (int32_t variant = 0; variant < model.setup->installSelects; ++variant) {
            mustApply.push_back(variant);
        }
        // Added to each message so it says the variant comes from InstallSelects; with an asked
        // mode it stays empty.
        defined = Text(", one of the ", std::to_string(model.setup->installSelects),
                       " that SETUP.INI defines (InstallSelects)");
    }
    // With no variant required, the only error is that no run selects any entry at all.
    if (mustApply.empty()) {
        if (std::any_of(model.runs.begin(), model.runs.end(),
                        [](const VariantRun& run) { return !run.entries.empty(); })) {
            return {};
        }
        return {nothingFor("")};
    }
    std::vector<LintFinding> findings;
    for (int32_t variant : mustApply) {
        // A variant with no run in the model counts the same as a run that selects nothing.
        const auto run = std::find_if(model.runs.begin(), model.runs.end(),
                                      [&](const VariantRun& r) { return r.variant == variant; });
        if (run == model.runs.end() || run->entries.empty()) {
            findings.push_back(
                nothingFor(Text(" to install variant ", std::to_string(variant), defined)));
        }
    }
    return findings;
}

std::vector<LintFinding> CheckDiskSpace(const UpdateModel& model) {
    bool writes = false;
    uint64_t most = 0;
    // The variant named when no run has member bytes: the first listed variant, or OtherVariant
    // when none is listed.
    int32_t mostVariant = model.variants.empty() ? OtherVariant : model.variants.front();
    for (const VariantRun& run : model.runs) {
        // writes turns true once any run accepts an UpdateFile entry; only then does a missing or
        // low RequiredDiskSpace matter.
        writes =
            writes ||
            std::any_of(run.entries.begin(), run.entries.end(), [](const SelectedEntry& entry) {
                return entry.list == UpdateFileList && entry.refusal == EntryAccepted;
            });
        // Strict > keeps the first run on ties. Runs of 500 and 800 bytes give most 800 and the
        // second run's variant.
        if (run.memberBytes > most) {
            most = run.memberBytes;
            mostVariant = run.variant;
        }
    }
    const std::string needs =
        Text(std::to_string(most), " bytes of members for ", VariantName(model, mostVariant));
    // The byte figure is shown only with a package and a nonzero total.
    const std::string needsNote = model.hasPackage && most > 0 ? Text(" (", needs, ")") : "";
    const FindingOrder order{FindingGroup::DiskSpace};
    const NumberKey& key = model.requiredKey;
    std::vector<LintFinding> findings;
    // A value that is not a number is reported along with what the updater reads it as. When that
    // reading is 0, this finding already covers the missing check, so the function returns early.
    if (!key.number) {
        std::string problem = Text(Quoted(key.text), " is not a number: the updater reads it as ",
                                   std::to_string(model.required));
        problem += model.required == 0
                       ? Text(" and checks no free space before it writes", writes ? needsNote : "")
                       : " bytes";
        findings.push_back(Finding(model.iniLabel, RequiredDiskSpaceKey, problem, false, order));
        if (model.required == 0) {
            return findings;
        }
    }
    // With no update entry accepted nothing is written, so free space does not matter.
    if (!writes) {
        return findings;
    }
    // Zero from a key that is present shows as "0"; a key that is absent shows as "missing".
    if (model.required == 0) {
        findings.push_back(
            Finding(model.iniLabel, RequiredDiskSpaceKey,
                    Text(key.present ? "0" : "missing",
                         ": the updater checks no free space before it writes", needsNote),
                    false, order));
    } else if (model.hasPackage && model.required < most) {
        // Reached only with a package, when required is below the largest variant's bytes.
        // Required 1000 against 5000 gives "1000 bytes is below the 5000 bytes of members for"
        // that variant.
        findings.push_back(Finding(
            model.iniLabel, RequiredDiskSpaceKey,
            Text(std::to_string(model.required), " bytes is below the ", needs), false, order));
    }
    return findings;
}

std::vector<LintFinding> CheckOverwriteOnly(const UpdateModel& model) {
    const NumberKey& key = model.overwriteOnlyKey;
    // A number needs no finding. Otherwise the message gives the value read and whether it turns
    // OverwriteOnly on.
    if (key.number) {
        return {};
    }
    return {Finding(model.iniLabel, OverwriteOnlyKey,
                    Text(Quoted(key.text), " is not a number: the updater reads it as ",
                         std::to_string(key.read),
                         model.overwriteOnly
                             ? ", so OverwriteOnly is on"
                             : ", so OverwriteOnly is off and every update entry is written"),
                    false, {FindingGroup::OverwriteOnly})};
}

std::vector<LintFinding> CheckUnusedMembers(const UpdateModel& model) {
    std::vector<LintFinding> findings;
    for (const MemberUse& member : model.members) {
        // Used members are fine. An unused one is either shadowed by an earlier member with the
        // same name or named by no entry.
        if (member.used) {
            continue;
        }
        const std::string problem =
            member.shadowed ? "never written: the member before it with the same name is the one "
                              "the updater finds"
                            : "no entry writes it";
        // Named by MemberKey, so a nameless member shows its label; these findings are always
        // warnings.
        findings.push_back(Finding(model.packageLabel, MemberKey(member.label, member.name),
                                   problem, false, {FindingGroup::UnusedMembers}));
    }
    return findings;
}

std::vector<LintFinding> CheckUpdateSize(const UpdateModel& model) {
    // Models without a package, and packages within SafeUpdateBytes, give nothing.
    if (!model.hasPackage || model.size.Held() <= SafeUpdateBytes) {
        return {};
    }
    // A folder's figure is only a bound: an error needs a package's own.
    const bool beyond = model.size.Held() > LargestUpdateBytes && !model.size.upTo;
    const std::string problem =
        beyond
            ? Text(UpdateSizeText(model.size), ", beyond the ", std::to_string(LargestUpdateBytes),
                   " bytes that a 32-bit UPDATE.EXE can load and apply (docs/performance.md); "
                   "fa2 build refuses it")
            : Text(UpdateSizeText(model.size), ", above the safe ", std::to_string(SafeUpdateBytes),
                   " bytes: a 32-bit UPDATE.EXE may run out of address space on the user's "
                   "system (it cannot beyond ",
                   std::to_string(LargestUpdateBytes), "; docs/performance.md)");
    return {Finding(model.packageLabel, "size", problem, beyond, {FindingGroup::UpdateSize})};
}
