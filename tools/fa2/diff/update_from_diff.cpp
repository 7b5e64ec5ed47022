/*
 * Turns the tree comparison into the UPDATE.INI text and the list of files to copy.
 * MakeUpdateFromDiff takes the New and Changed files and converts each path to its code page 932
 * form with ProgramPath. It sorts them by that form and checks each against the updater's limits,
 * gathering every problem before it throws. VariantsOf, using Holds over SETUP.INI's install lists
 * in SetupDescription, decides which variants get prefixed entries. The disk space and the [setup]
 * and [update] sections are assembled last, only once no problem remains.
 */
#include "tools/fa2/diff/update_from_diff.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/package/member_name.h"

#include "archive/package.h"
#include "platform/cp932.h"
#include "settings/setup_description.h"
#include "updater/update_description.h"

#include <algorithm>
#include <cstring>

namespace {

// The path as the program names it: its parts in code page 932, joined by
// backslashes.
std::string ProgramPath(const std::string& relative, const std::string& label) {
    const std::optional<std::string> converted = cp932::FromUtf8(relative);
    if (!converted) {
        throw ToolError(label, "\"" + relative + "\" has no form in code page 932");
    }
    std::string path = *converted;
    // Done after conversion: code page 932 trail bytes start at 0x40, so each 0x2F byte is a
    // separator.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Whether an install file of SETUP.INI (a file or a folder) holds path:
// they are the same, or it is a folder above it (both compared as the
// platform compares names, without regard to case).
bool Holds(const char* installFile, const std::string& path) {
    const size_t length = std::strlen(installFile);
    // An empty list entry never holds anything, and one longer than the path cannot be it or a
    // folder above it.
    if (length == 0 || length > path.size()) {
        return false;
    }
    if (length == path.size()) {
        // lstrcmpiA compares without regard to case, so "data\a.bin" matches "DATA\A.BIN".
        return lstrcmpiA(installFile, path.c_str()) == 0;
    }
    // Example: "DATA" holds "DATA\A.BIN" (path[4] is '\') but not "DATABASE.BIN" (path[4] is 'B').
    return path[length] == '\\' && lstrcmpiA(installFile, path.substr(0, length).c_str()) == 0;
}

// The install variants whose files include path; none when no list names it.
std::vector<int> VariantsOf(const std::string& path) {
    const SetupDescriptionRecord& d = SetupDescription;
    std::vector<int> variants;
    // Bounded by InstallSelectCapacity too, so a larger InstallSelects never indexes past the
    // arrays.
    for (int j = 0; j < d.InstallSelects && j < InstallSelectCapacity; ++j) {
        for (int k = 0; k < d.InstallFileCount[j]; ++k) {
            if (Holds(d.InstallFiles[j][k], path)) {
                variants.push_back(j);
                // One matching entry is enough; the break keeps a variant from being added twice.
                break;
            }
        }
    }
    return variants;
}

std::string Line(const std::string& key, const std::string& value) {
    return key + "=" + value + "\r\n";
}

} // namespace

UpdateFromDiff MakeUpdateFromDiff(const std::vector<FileChange>& changes,
                                  const std::string& versionLabel, const std::string& label,
                                  const std::function<bool(const std::string&)>& oldHasFolder) {
    struct Written {
        std::string relative;
        std::string path; // code page 932, backslashes
        uint64_t size;
        std::vector<int> variants; // empty: every variant
    };
    std::vector<Written> written;
    for (const FileChange& change : changes) {
        // OnlyInOld and Same files get no entry.
        if (change.kind == FileChange::Kind::New || change.kind == FileChange::Kind::Changed) {
            written.push_back(
                {change.relative, ProgramPath(change.relative, label), change.size, {}});
        }
    }
    // Sorted by the code page 932 bytes, the order the entries and the copy list take.
    std::sort(written.begin(), written.end(),
              [](const Written& a, const Written& b) { return a.path < b.path; });

    // Clamped to 0 through InstallSelectCapacity; used below to tell "every variant" from "some".
    const int selects = std::clamp(SetupDescription.InstallSelects, 0, InstallSelectCapacity);
    UpdateFromDiff update;
    update.variants = selects;
    std::string entries;
    std::vector<std::string> problems;
    for (size_t i = 0; i < written.size(); ++i) {
        Written& file = written[i];
        const std::string member = MemberNameOf(file.path.c_str());
        // At least one byte of PackageNameSize is left for the name's terminator, hence >= and the
        // limit PackageNameSize - 1.
        if (member.size() >= PackageNameSize) {
            problems.push_back("\"" + file.relative + "\": its name takes " +
                               std::to_string(member.size()) +
                               " bytes in code page 932; a member name holds at most " +
                               std::to_string(PackageNameSize - 1));
        }
        // A file at the top has no slash and needs no check; for "DATA/SUB/A.BIN" the folder asked
        // about is "DATA/SUB".
        if (const size_t slash = file.relative.rfind('/');
            slash != std::string::npos && !oldHasFolder(file.relative.substr(0, slash))) {
            problems.push_back("\"" + file.relative +
                               "\": its folder is not in OLD, and the "
                               "updater makes no folders (it would fail to write the file)");
        }
        if (SameMemberName(member.c_str(), UpdateIniName)) {
            problems.push_back("\"" + file.relative +
                               "\": a file of that name would take the place of the update's "
                               "own UPDATE.INI in the package");
        }
        // Each earlier file is compared, so a clash is reported once, by the later of the two.
        for (size_t j = 0; j < i; ++j) {
            if (SameMemberName(MemberNameOf(written[j].path.c_str()), member.c_str())) {
                problems.push_back("\"" + file.relative + "\" and \"" + written[j].relative +
                                   "\" are members of one name: package names have no folders");
            }
        }
        file.variants = VariantsOf(file.path);
        // A file every variant installs is treated like one none names: the cleared list means one
        // unprefixed entry. For example, with 3 selects and variants {0,1,2}.
        if (static_cast<int>(file.variants.size()) == selects) {
            file.variants.clear();
        }
        // -1 marks the single entry without a variant prefix.
        const std::vector<int> prefixes =
            file.variants.empty() ? std::vector<int>{-1} : file.variants;
        for (int variant : prefixes) {
            char key[TextBufferSize];
            // Keys are numbered by the entries so far, so they run on across files: a first file
            // for variants {0,2} takes keys 0 and 1 (prefixes "0," and "2,"), and the next file
            // starts at 2.
            FormatUpdateFileKey(key, static_cast<int>(update.entries));
            const std::string prefix = variant < 0
                                           ? std::string()
                                           : std::string(1, static_cast<char>('0' + variant)) + ",";
            entries += Line(key, prefix + file.path);
            ++update.entries;
        }
        // The stored variants are the cleared ones, so empty means every variant.
        update.files.push_back({file.relative, file.variants});
    }
    // Checked after the loop because one file can take several entries.
    if (update.entries > static_cast<size_t>(UpdateListCapacity)) {
        std::string list;
        for (const Written& file : written) {
            list += "\n  " + file.relative;
            if (!file.variants.empty()) {
                list += " (" + std::to_string(file.variants.size()) + " entries, one a variant)";
            }
        }
        problems.push_back(std::to_string(update.entries) +
                           " update entries are needed, and the updater reads at most " +
                           std::to_string(UpdateListCapacity) +
                           " (UpdateFile00 to UpdateFile15); the files:" + list);
    }
    if (!problems.empty()) {
        // All but the last problem are printed; the last is thrown, so each is reported once.
        for (size_t i = 0; i + 1 < problems.size(); ++i) {
            PrintProblem(label, problems[i]);
        }
        throw ToolError(label, problems.back());
    }

    // The bytes each variant writes, and the largest of its files.
    for (int variant = 0; variant < std::max(selects, 1); ++variant) {
        uint64_t total = 0;
        uint64_t largest = 0;
        for (const Written& file : written) {
            if (file.variants.empty() || std::find(file.variants.begin(), file.variants.end(),
                                                   variant) != file.variants.end()) {
                total += file.size;
                largest = std::max(largest, file.size);
            }
        }
        // Example: a variant writing files of 100 and 300 bytes needs 400 + 300 = 700; the largest
        // over all variants is kept.
        update.requiredDiskSpace = std::max(update.requiredDiskSpace, total + largest);
    }

    const SetupDescriptionRecord& d = SetupDescription;
    std::string ini = "[" + std::string(UpdateIniSetupSection) + "]\r\n";
    ini += Line(UpdateIdentityKeys[0], d.CompanyName);
    ini += Line(UpdateIdentityKeys[1], d.GameTitle);
    ini += Line(UpdateIdentityKeys[2], d.GameClass);
    ini += Line(UpdateIdentityKeys[3], d.GameDir);
    if (!versionLabel.empty()) {
        const std::optional<std::string> version = cp932::FromUtf8(versionLabel);
        // A CR or LF would break the key's line in the ini, so such a label is refused.
        if (!version || version->find_first_of("\r\n") != std::string::npos) {
            throw ToolError(label, "the version label \"" + versionLabel +
                                       "\" has no one-line form in code page 932");
        }
        ini += Line(InstallVersionKey, *version);
    }
    ini += "\r\n[" + std::string(UpdateIniUpdateSection) + "]\r\n";
    ini += Line(RequiredDiskSpaceKey, std::to_string(update.requiredDiskSpace));
    // The UpdateFileNN lines built in the loop follow RequiredDiskSpace in the update section.
    ini += entries;
    update.updateIni = std::move(ini);
    return update;
}
