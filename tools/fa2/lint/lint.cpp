// fa2 lint: runs the updater's own readers over an update description (and
// the package that carries it, and an installed SETUP.INI) and reports what
// the update would meet on a user's machine.
#include "tools/fa2/lint/lint.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/program/entry_path.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include "archive/package.h"
#include "platform/cp932.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

namespace {

// List keys are probed up to this number, to find the ones that the updater
// never reaches (behind a gap, or past number 15).
constexpr int ProbedKeyNumbers = 100;
// An install variant that no prefix names: no byte minus '0' reaches it.
constexpr int OtherVariant = 1000;
constexpr size_t MemberNameLimit = PackageNameSize - 1;
// The install folder is the user's: an entry's path must fit joined to the
// shortest one (an error) and is expected to fit joined to one of this many
// bytes (a warning).
constexpr const char* ShortestInstallFolder = "C:\\";
constexpr int AssumedInstallFolderBytes = 100;

// A folder path of that many bytes, "C:\xxx...", that ends in no separator.
std::string InstallFolderOf(int bytes) {
    std::string folder = ShortestInstallFolder;
    folder.resize(static_cast<size_t>(bytes), 'x');
    return folder;
}

// Whether the updater takes the path on some machine: it fits the shortest
// install folder.
bool PathAccepted(const char* path) {
    return CheckEntryPath(path, ShortestInstallFolder) == EntryPathFits;
}

std::string Utf8(std::string_view cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

// The parts appended in order (GCC 12 misreads "literal" + std::string at -O2
// as overlapping copies).
template <typename... Parts> std::string Text(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

std::string Quoted(std::string_view cp932Text) {
    std::string quoted = "\"";
    quoted += Utf8(cp932Text);
    quoted += '"';
    return quoted;
}

// One key of a list that the updater reads, with its value split as the
// update run splits it.
struct ListEntry {
    EntryList list;
    int number;
    std::string key;
    std::string value; // code page 932
    bool badVariant;   // a second character ',' after a first that is no digit
    std::optional<int> variant;
    std::string entry; // after any variant prefix
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string KeyName(EntryList list, int number) {
    char key[TextBufferSize];
    if (list == UpdateFileList) {
        FormatUpdateFileKey(key, number);
    } else {
        FormatCopyFileKey(key, number);
    }
    return key;
}

// Whether [section] of UpdateIniPath has a non-empty value for key, read
// silently; the value into value (a PathBuffer).
bool ReadQuietly(const char* section, const char* key, char* value) {
    const int quiet = MissingKeyQuiet;
    MissingKeyQuiet = 1;
    const int found = ReadProfileString(section, key, value, PathBufferSize, UpdateIniPath);
    MissingKeyQuiet = quiet;
    return found != 0;
}

class Linter {
  public:
    Linter(std::string iniLabel, std::string packageLabel, const LintOptions& options)
        : iniLabel_(std::move(iniLabel)), packageLabel_(std::move(packageLabel)),
          options_(options) {}

    // UPDATE.INI is at UpdateIniPath; PackageDirectory is the package or null.
    std::vector<LintFinding> Run(const ScratchDrive& scratch) {
        MissingKeyQuiet = 1;
        hasPackage_ = PackageDirectory != nullptr;
        if (hasPackage_) {
            used_.assign(PackageDirectory->EntryCount, false);
            if (const std::optional<size_t> ini = FindProgramMember("UPDATE.INI")) {
                used_[*ini] = true;
            }
        }
        CheckIdentity();
        if (!options_.setupIni.empty()) {
            CheckSetupIni(scratch);
        }
        std::vector<LintFinding> lists;
        for (EntryList list : {UpdateFileList, CopyFileList}) {
            ReadList(list, lists);
        }
        CollectVariants();
        std::map<std::string, std::vector<LintFinding>> perKey;
        for (const ListEntry& entry : entries_) {
            CheckEntry(entry, perKey[entry.key]);
        }
        CheckDiscOrder(perKey);
        CheckSomethingApplies();
        CheckDiskSpace();
        // Findings of the read keys in key order, then those of keys never read.
        for (const ListEntry& entry : entries_) {
            for (LintFinding& finding : perKey[entry.key]) {
                findings_.push_back(std::move(finding));
            }
        }
        findings_.insert(findings_.end(), lists.begin(), lists.end());
        findings_.insert(findings_.end(), nothingApplies_.begin(), nothingApplies_.end());
        findings_.insert(findings_.end(), diskSpace_.begin(), diskSpace_.end());
        CheckUnusedMembers();
        return std::move(findings_);
    }

  private:
    void Add(std::vector<LintFinding>& to, const std::string& file, const std::string& key,
             const std::string& problem, bool error) {
        to.push_back({file, key, problem, error});
    }

    // The four keys that start-up needs, each read as ReadUpdateIdentity
    // reads it; the program stops at the first one missing.
    void CheckIdentity() {
        for (const char* key : UpdateIdentityKeys) {
            PathBuffer value;
            if (!ReadQuietly("SETUP", key, value)) {
                Add(findings_, iniLabel_, key,
                    "missing or empty in [SETUP]: the updater stops at start-up", true);
            }
        }
    }

    // The key that a message of the SETUP.INI parse names.
    static std::string SetupMessageKey(const std::string& utf8Text) {
        const std::string prefix = "SETUP.INI : ";
        if (utf8Text.rfind(prefix, 0) != 0) {
            return "SETUP";
        }
        std::string key = utf8Text.substr(prefix.size());
        key = key.substr(0, key.find(' '));
        if (key == "SetupBmps") {
            return "SetupBmp";
        }
        if (key == "InstallSelect") {
            return "InstallSelects";
        }
        return key;
    }

    // The installed SETUP.INI through LoadSetupDescription, as start-up calls
    // it (missing keys silent). A silent refusal is parsed once more with the
    // missing-key messages on, to name the key.
    void CheckSetupIni(const ScratchDrive& scratch) {
        PlaceSetupIni(scratch, options_.setupIni);
        std::memset(&SetupDescription, 0, sizeof SetupDescription);
        const size_t shown = ShownProgramBoxes().size();
        MissingKeyQuiet = 1;
        if (LoadSetupDescription()) {
            setupLoaded_ = true;
            return;
        }
        std::string problem;
        if (ShownProgramBoxes().size() == shown) {
            std::memset(&SetupDescription, 0, sizeof SetupDescription);
            MissingKeyQuiet = 0;
            LoadSetupDescription();
            MissingKeyQuiet = 1;
            problem = "missing or empty: the updater stops at start-up without a message";
        } else {
            problem = "the updater stops at start-up with ";
            problem += Quoted(ShownProgramBoxes()[shown].text);
        }
        std::string key = "SETUP";
        if (ShownProgramBoxes().size() > shown) {
            key = SetupMessageKey(Utf8(ShownProgramBoxes()[shown].text));
        }
        Add(findings_, options_.setupIni, key, problem, true);
    }

    // Reads the keys of a list as the update run does, and reports the keys
    // that it never reaches.
    void ReadList(EntryList list, std::vector<LintFinding>& hidden) {
        std::vector<bool> present(ProbedKeyNumbers, false);
        int end = ProbedKeyNumbers;
        for (int n = 0; n < ProbedKeyNumbers; ++n) {
            char key[TextBufferSize];
            PathBuffer value;
            const char* entry = nullptr;
            present[n] = ReadListEntry(list, n, key, value, entry) != 0;
            if (!present[n]) {
                end = std::min(end, n);
                continue;
            }
            if (n >= end || n >= (list == UpdateFileList ? UpdateListCapacity : CopyListCapacity)) {
                continue;
            }
            ListEntry read{list, n, key, value, false, std::nullopt, value};
            if (value[1] == ',') {
                if (IsDigit(value[0])) {
                    read.variant = value[0] - '0';
                } else {
                    read.badVariant = true;
                }
                read.entry = value + 2;
            }
            entries_.push_back(read);
        }
        const int capacity = list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
        const std::string last = KeyName(list, capacity - 1);
        for (int n = 0; n < ProbedKeyNumbers; ++n) {
            if (!present[n] || (n < end && n < capacity)) {
                continue;
            }
            std::string problem = "never read: ";
            if (n >= capacity) {
                problem += Text("the updater reads the list up to ", last, " only");
            } else {
                problem += Text(KeyName(list, end), " is missing or empty, and the updater stops "
                                                    "reading the list there");
            }
            Add(hidden, iniLabel_, KeyName(list, n), problem, true);
        }
        // "UpdateFile5" for "UpdateFile05": a key the updater never asks for.
        for (int n = 0; n < 10; ++n) {
            const std::string padded = KeyName(list, n);
            std::string unpadded = padded;
            unpadded.erase(unpadded.size() - 2, 1);
            PathBuffer value;
            if (ReadQuietly("UPDATE", unpadded.c_str(), value)) {
                Add(hidden, iniLabel_, unpadded,
                    Text("never read: the updater reads the key ", padded), true);
            }
        }
    }

    // The install variants to check: the one asked for, else every digit that
    // a prefix names, and one that none names when unprefixed entries exist.
    void CollectVariants() {
        if (options_.mode) {
            variants_ = {*options_.mode};
            return;
        }
        std::set<int> digits;
        bool unprefixed = false;
        for (const ListEntry& entry : entries_) {
            if (entry.variant) {
                digits.insert(*entry.variant);
            } else if (!entry.badVariant) {
                unprefixed = true;
            }
        }
        variants_.assign(digits.begin(), digits.end());
        if (unprefixed) {
            variants_.push_back(OtherVariant);
        }
        onlyUnprefixed_ = digits.empty();
    }

    std::string VariantName(int variant) const {
        if (variant != OtherVariant) {
            return Text("install variant ", std::to_string(variant));
        }
        return onlyUnprefixed_ ? "every install variant" : "the install variants no prefix names";
    }

    bool Applies(const ListEntry& entry, int variant) const {
        return !entry.badVariant && EntryForVariant(entry.value.c_str(), variant) != nullptr;
    }

    // Whether an entry is checked: it applies to the variant asked for, or no
    // variant was asked for.
    bool Checked(const ListEntry& entry) const {
        return !options_.mode || Applies(entry, *options_.mode);
    }

    void CheckEntry(const ListEntry& entry, std::vector<LintFinding>& out) {
        if (entry.list == UpdateFileList) {
            MarkMemberUsed(entry);
        }
        if (entry.badVariant) {
            std::string problem = "the variant prefix '";
            problem += Utf8(entry.value.substr(0, 1));
            problem += "' is not a digit: no install variant selects the entry";
            Add(out, iniLabel_, entry.key, problem, true);
            return;
        }
        if (!Checked(entry)) {
            return;
        }
        if (entry.list == UpdateFileList) {
            CheckUpdateEntry(entry, out);
        } else {
            CheckCopyEntry(entry, out);
        }
    }

    void MarkMemberUsed(const ListEntry& entry) {
        if (!hasPackage_) {
            return;
        }
        if (const std::optional<size_t> index =
                FindProgramMember(MemberNameOf(entry.entry.c_str()))) {
            used_[*index] = true;
        }
    }

    // The updater's check of an entry's path: an error when it refuses the
    // path in every install folder, a warning when only in one longer than
    // AssumedInstallFolderBytes. False after an error.
    bool CheckPath(const ListEntry& entry, const char* path, std::vector<LintFinding>& out) {
        const EntryPathProblem problem = CheckEntryPath(path, ShortestInstallFolder);
        if (problem == EntryPathTooLong) {
            Add(out, iniLabel_, entry.key,
                Text(Quoted(path), " is too long: even joined to the install folder ",
                     ShortestInstallFolder,
                     " it does not fit a 260-byte path: the updater refuses it and stops"),
                true);
            return false;
        }
        if (problem != EntryPathFits) {
            Add(out, iniLabel_, entry.key,
                Text(Quoted(path), " ", EntryPathProblemText(problem),
                     ": the updater refuses it and stops"),
                true);
            return false;
        }
        int longest = AssumedInstallFolderBytes;
        while (CheckEntryPath(path, InstallFolderOf(longest).c_str()) != EntryPathFits) {
            --longest;
        }
        if (longest < AssumedInstallFolderBytes) {
            Add(out, iniLabel_, entry.key,
                Text(Quoted(path), " fits an install folder of at most ", std::to_string(longest),
                     " bytes (fa2 lint assumes ", std::to_string(AssumedInstallFolderBytes),
                     "): in a longer one the updater refuses it and stops"),
                false);
        }
        return true;
    }

    void CheckUpdateEntry(const ListEntry& entry, std::vector<LintFinding>& out) {
        const char* path = entry.entry.c_str();
        if (!CheckPath(entry, path, out)) {
            return;
        }
        const std::string name = MemberNameOf(path);
        if (name.size() > MemberNameLimit) {
            Add(out, iniLabel_, entry.key,
                Text("member name ", Quoted(name), " is ", std::to_string(name.size()),
                     " bytes long: a package member's name has at most 14"),
                true);
            return;
        }
        if (!hasPackage_) {
            return;
        }
        if (!FindProgramMember(name.c_str())) {
            Add(out, iniLabel_, entry.key, Text("member ", Utf8(name), " is not in the package"),
                true);
        }
    }

    void CheckCopyEntry(const ListEntry& entry, std::vector<LintFinding>& out) {
        int32_t disc = 0;
        const char* path = entry.entry.c_str();
        if (!SplitDiscPrefix(entry.entry.c_str(), disc, path)) {
            std::string problem = "the disc prefix '";
            problem += Utf8(entry.entry.substr(0, 1));
            problem += "' is not a digit: the updater refuses the entry and stops";
            Add(out, iniLabel_, entry.key, problem, true);
            return;
        }
        if (!CheckPath(entry, path, out)) {
            return;
        }
        if (disc != 0 && setupLoaded_ && SetupDescription.DiskCheckFile[disc][0] == '\0') {
            const std::string number = std::to_string(disc);
            Add(out, iniLabel_, entry.key,
                Text("disc ", number, " has no DiskCheckFile", number,
                     " in SETUP.INI: the updater takes any disc in a CD-ROM drive for it"),
                false);
        }
    }

    // A copy entry without a disc copies from the drive where an earlier
    // entry of the same run found its disc; with none before it the update
    // run refuses it.
    void CheckDiscOrder(std::map<std::string, std::vector<LintFinding>>& perKey) {
        std::map<std::string, std::vector<int>> driveless;
        for (int variant : variants_) {
            bool discFound = false;
            for (const ListEntry& entry : entries_) {
                if (entry.list != CopyFileList || !Applies(entry, variant)) {
                    continue;
                }
                int32_t disc = 0;
                const char* path = nullptr;
                if (!SplitDiscPrefix(entry.entry.c_str(), disc, path) || !PathAccepted(path)) {
                    break; // the run stops here, reported above
                }
                if (disc != 0) {
                    discFound = true;
                } else if (!discFound) {
                    driveless[entry.key].push_back(variant);
                }
            }
        }
        for (const ListEntry& entry : entries_) {
            const auto found = driveless.find(entry.key);
            if (found == driveless.end()) {
                continue;
            }
            std::string problem = "no disc number, and no copy entry before it finds a disc (";
            for (size_t i = 0; i < found->second.size(); ++i) {
                problem += Text(i == 0 ? "" : ", ", VariantName(found->second[i]));
            }
            problem += "): the updater has no drive to copy from and stops";
            Add(perKey[entry.key], iniLabel_, entry.key, problem, true);
        }
    }

    void CheckSomethingApplies() {
        for (int variant : variants_) {
            for (const ListEntry& entry : entries_) {
                if (Applies(entry, variant)) {
                    return;
                }
            }
        }
        std::string problem = "no UpdateFile or CopyFile entry applies";
        if (options_.mode) {
            problem += Text(" to install variant ", std::to_string(*options_.mode));
        }
        problem += ": the updater stops with \"No 'UpdateFileXX' and 'CopyFileXX'\"";
        Add(nothingApplies_, iniLabel_, "UPDATE", problem, true);
    }

    // RequiredDiskSpace against the bytes of the members that each variant's
    // update entries write (what the update run's free-space check is for).
    void CheckDiskSpace() {
        bool writes = false;
        uint64_t most = 0;
        int mostVariant = variants_.empty() ? OtherVariant : variants_.front();
        for (int variant : variants_) {
            uint64_t total = 0;
            for (const ListEntry& entry : entries_) {
                if (entry.list != UpdateFileList || !Applies(entry, variant) ||
                    !PathAccepted(entry.entry.c_str())) {
                    continue;
                }
                writes = true;
                if (!hasPackage_) {
                    continue;
                }
                if (const std::optional<size_t> index =
                        FindProgramMember(MemberNameOf(entry.entry.c_str()))) {
                    total += PackageEntries(PackageDirectory)[*index].Size;
                }
            }
            if (total > most) {
                most = total;
                mostVariant = variant;
            }
        }
        if (!writes) {
            return;
        }
        PathBuffer value;
        const bool present = ReadQuietly("UPDATE", "RequiredDiskSpace", value);
        const uint32_t required = static_cast<uint32_t>(ReadUpdateNumber("RequiredDiskSpace"));
        const std::string needs =
            Text(std::to_string(most), " bytes of members for ", VariantName(mostVariant));
        if (required == 0) {
            std::string problem = present ? "0 or no number" : "missing";
            problem += ": the updater checks no free space before it writes";
            if (hasPackage_ && most > 0) {
                problem += Text(" (", needs, ")");
            }
            Add(diskSpace_, iniLabel_, "RequiredDiskSpace", problem, false);
        } else if (hasPackage_ && required < most) {
            Add(diskSpace_, iniLabel_, "RequiredDiskSpace",
                Text(std::to_string(required), " bytes is below the ", needs), false);
        }
    }

    // Members that no update entry names; UPDATE.INI is used by start-up.
    void CheckUnusedMembers() {
        if (!hasPackage_) {
            return;
        }
        const PackageEntry* entries = PackageEntries(PackageDirectory);
        for (DWORD i = 0; i < PackageDirectory->EntryCount; ++i) {
            if (used_[i]) {
                continue;
            }
            const std::string name = EntryName(entries[i]);
            const std::optional<size_t> first = FindProgramMember(name.c_str());
            std::string problem = "no entry writes it";
            if (first && *first != i) {
                problem = "never written: the member before it with the same name is the one "
                          "the updater finds";
            }
            Add(findings_, packageLabel_, Text("member ", MemberLabel(entries[i], i)), problem,
                false);
        }
    }

    std::string iniLabel_;
    std::string packageLabel_;
    const LintOptions& options_;
    bool hasPackage_ = false;
    bool setupLoaded_ = false;
    bool onlyUnprefixed_ = true;
    std::vector<bool> used_;
    std::vector<ListEntry> entries_;
    std::vector<int> variants_;
    std::vector<LintFinding> findings_;
    std::vector<LintFinding> nothingApplies_;
    std::vector<LintFinding> diskSpace_;
};

// The process-wide records that the readers fill, as at program start.
void ResetProgramRecords() {
    std::memset(&SetupDescription, 0, sizeof SetupDescription);
    std::memset(&InstallRecord, 0, sizeof InstallRecord);
    UpdateIniPath[0] = '\0';
    SetupIniPath[0] = '\0';
    MissingKeyQuiet = 0;
    PackageDirectory = nullptr;
    PackageImage = {};
}

// Frees the opened directory and the extracted UPDATE.INI at the end of a
// check, whatever way it ends.
struct PackageRelease {
    PackageRelease() = default;
    PackageRelease(const PackageRelease&) = delete;
    PackageRelease& operator=(const PackageRelease&) = delete;
    ~PackageRelease() {
        ReleasePackage();
        PackageImage = {};
    }
};

} // namespace

std::vector<LintFinding> LintPackage(const std::string& label, const std::vector<uint8_t>& package,
                                     const LintOptions& options) {
    StartProgramRun();
    ResetProgramRecords();
    const ScratchDrive scratch;
    const PackageRelease release;
    if (!OpenProgramPackage(package)) {
        std::string problem = HeaderProblem(package);
        throw ToolError(label, problem.empty() ? "the updater cannot open its directory" : problem);
    }
    if (!ExtractUpdateIni(scratch)) {
        std::string problem = "the updater cannot extract it and stops at start-up with ";
        problem += Quoted(ShownProgramBoxes().empty() ? "" : ShownProgramBoxes().front().text);
        if (!FindProgramMember("UPDATE.INI")) {
            problem = "not in the package: the updater stops at start-up with \"UPDATE.INI not "
                      "found at UPDATE.FA2\"";
        }
        return {{label, "member UPDATE.INI", problem, true}};
    }
    std::string iniLabel = label;
    iniLabel += "(UPDATE.INI)";
    return Linter(iniLabel, label, options).Run(scratch);
}

std::vector<LintFinding> LintUpdateIni(const std::string& path, const LintOptions& options) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    StartProgramRun();
    ResetProgramRecords();
    const ScratchDrive scratch;
    const PackageRelease release;
    PlaceUpdateIni(scratch, bytes);
    return Linter(path, path, options).Run(scratch);
}

bool HasLintError(const std::vector<LintFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const LintFinding& finding) { return finding.error; });
}

void PrintFinding(const LintFinding& finding) {
    std::cerr << "fa2: " << finding.file << ": " << finding.key << ": "
              << (finding.error ? "error: " : "warning: ") << finding.problem << '\n';
}
