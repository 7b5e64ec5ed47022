#include "tools/fa2/lint/model.h"

#include "tools/fa2/package/member_name.h"
#include "tools/fa2/program/missing_key_quiet.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include "common/records.h"
#include "platform/cp932.h"
#include "settings/profile.h"
#include "settings/setup_description.h"
#include "updater/update_entries.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

namespace {

// List keys are probed up to this number, to find the ones that the updater
// never reaches (behind a gap, or past number 15).
constexpr int ProbedKeyNumbers = 100;
// The install folder that each run is checked in: the shortest there is.
constexpr const char* ShortestInstallFolder = "C:\\";

// Listing a section's keys: the buffer's first size, and the largest that
// is tried when the list is cut.
constexpr size_t KeyListBytes = 16 * 1024;
constexpr size_t LargestKeyListBytes = 4 * 1024 * 1024;
// A key within this many edits of one the updater reads is taken for a
// misspelling of it.
constexpr size_t MisspellingEdits = 2;

int Capacity(EntryList list) {
    return list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
}

// "UpdateFile5" for "UpdateFile05" (n below 10): a key the run never asks
// for.
std::string Unpadded(EntryList list, int n) {
    std::string key = ListKeyName(list, n);
    key.erase(key.size() - 2, 1);
    return key;
}

// The keys of a list that UPDATE.INI holds, read as the run reads them.
void ReadListKeys(EntryList list, UpdateModel& model) {
    int& firstMissing = model.firstMissing[list];
    firstMissing = ProbedKeyNumbers;
    for (int n = 0; n < ProbedKeyNumbers; ++n) {
        char key[TextBufferSize];
        PathBuffer value;
        const char* entry = nullptr;
        if (!ReadListEntry(list, n, key, value, entry)) {
            firstMissing = std::min(firstMissing, n);
            continue;
        }
        const bool reached = n < firstMissing && n < Capacity(list);
        ListKey read{list, n, key, value, reached, std::nullopt, value};
        int32_t variant = 0;
        if (VariantPrefix(value, &variant)) {
            read.variant = variant;
            read.entry = value + 2;
        }
        model.keys.push_back(std::move(read));
    }
    for (int n = 0; n < 10; ++n) {
        const std::string unpadded = Unpadded(list, n);
        PathBuffer value;
        if (ReadUpdateValue(unpadded.c_str(), value)) {
            model.unpaddedKeys.push_back(unpadded);
        }
    }
}

// The keys that a section of UPDATE.INI lists (the profile reader with a
// null key), as written; a list cut at the buffer's end is read again with a
// larger buffer.
std::vector<std::string> SectionKeys(const char* section) {
    std::vector<char> buffer(KeyListBytes);
    DWORD count = 0;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        const DWORD size = static_cast<DWORD>(buffer.size());
        count = GetPrivateProfileBytes(section, nullptr, "", buffer.data(), size, UpdateIniPath);
        if (count + 2 < size || buffer.size() >= LargestKeyListBytes) {
            break;
        }
        buffer.resize(buffer.size() * 4);
    }
    std::vector<std::string> keys;
    for (size_t at = 0; at < count && at < buffer.size();) {
        const std::string key(buffer.data() + at);
        if (!key.empty()) {
            keys.push_back(key);
        }
        at += key.size() + 1;
    }
    return keys;
}

// The key with its single-byte letters in upper case, as the profile reader
// compares keys (double-byte characters are left alone).
std::string FoldCase(const std::string& key) {
    std::string folded = key;
    for (size_t at = 0; at < folded.size(); ++at) {
        if (IsDBCSLeadByte(static_cast<BYTE>(folded[at])) && at + 1 < folded.size()) {
            ++at;
        } else if (folded[at] >= 'a' && folded[at] <= 'z') {
            folded[at] = static_cast<char>(folded[at] - 'a' + 'A');
        }
    }
    return folded;
}

// Edits (insert, delete, replace, swap two neighbours) from a to b.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The keys the updater reads in each section of UPDATE.INI.
std::vector<std::string> ReadKeys(const char* section) {
    std::vector<std::string> keys;
    if (lstrcmpiA(section, UpdateIniSetupSection) == 0) {
        keys.assign(std::begin(UpdateIdentityKeys), std::end(UpdateIdentityKeys));
        keys.push_back(GameTitleAKey);
        keys.push_back(InstallVersionKey);
        return keys;
    }
    keys = {RequiredDiskSpaceKey, OverwriteOnlyKey};
    for (EntryList list : {UpdateFileList, CopyFileList}) {
        for (int n = 0; n < Capacity(list); ++n) {
            keys.push_back(ListKeyName(list, n));
        }
    }
    return keys;
}

bool SameKey(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// A key of a list that the model already accounts for: read, or reported as
// never read (CheckHiddenKeys).
bool IsListKeyForm(const std::string& key) {
    for (EntryList list : {UpdateFileList, CopyFileList}) {
        for (int n = 0; n < ProbedKeyNumbers; ++n) {
            if (SameKey(key, ListKeyName(list, n)) || (n < 10 && SameKey(key, Unpadded(list, n)))) {
                return true;
            }
        }
    }
    return false;
}

// The keys of [SETUP] and [UPDATE] that the updater never reads and that
// are within MisspellingEdits of one it reads, in the same section or (when
// nearer) the other one.
void ReadUnknownKeys(UpdateModel& model) {
    const char* const sections[] = {UpdateIniSetupSection, UpdateIniUpdateSection};
    for (size_t s = 0; s < std::size(sections); ++s) {
        const std::vector<std::string> known = ReadKeys(sections[s]);
        const std::vector<std::string> otherKnown = ReadKeys(sections[1 - s]);
        for (const std::string& key : SectionKeys(sections[s])) {
            if (std::any_of(known.begin(), known.end(),
                            [&](const std::string& k) { return SameKey(key, k); }) ||
                (SameKey(sections[s], UpdateIniUpdateSection) && IsListKeyForm(key))) {
                continue;
            }
            const std::string folded = FoldCase(key);
            size_t nearest = MisspellingEdits + 1;
            UnknownKey unknown{sections[s], key, "", false};
            for (const auto* keys : {&known, &otherKnown}) {
                for (const std::string& k : *keys) {
                    if (const size_t edits = EditDistance(folded, FoldCase(k)); edits < nearest) {
                        nearest = edits;
                        unknown.known = k;
                        unknown.otherSection = keys == &otherKnown;
                    }
                }
            }
            if (!unknown.known.empty()) {
                model.unknownKeys.push_back(unknown);
            }
        }
    }
}

// A number key as written, and as the run reads it (read by the caller).
NumberKey ReadNumberKey(const char* key) {
    NumberKey number;
    PathBuffer value;
    number.present = ReadUpdateValue(key, value) != 0;
    number.text = value;
    // As the standard conversion takes it, and nothing after the digits.
    size_t at = number.text.find_first_not_of(" \t\n\v\f\r");
    if (at != std::string::npos && (number.text[at] == '+' || number.text[at] == '-')) {
        ++at;
    }
    number.number =
        !number.present || (at < number.text.size() &&
                            number.text.find_first_not_of("0123456789", at) == std::string::npos);
    number.read = ReadUpdateNumber(key);
    return number;
}

bool IsDigitVariant(int32_t variant) {
    return variant >= 0 && variant <= 9;
}

// The variants to check: the one asked for, else every digit that a prefix
// names and every variant that SETUP.INI defines, and one that none names
// when unprefixed entries exist and SETUP.INI defines none.
void CollectVariants(UpdateModel& model) {
    if (model.mode) {
        model.variants = {*model.mode};
        return;
    }
    std::set<int32_t> digits;
    bool unprefixed = false;
    for (const ListKey& key : model.keys) {
        if (!key.reached) {
            continue;
        }
        if (!key.variant) {
            unprefixed = true;
        } else if (IsDigitVariant(*key.variant)) {
            digits.insert(*key.variant);
        }
    }
    model.onlyUnprefixed = digits.empty();
    const int32_t defined = model.setup ? model.setup->installSelects : 0;
    for (int32_t variant = 0; variant < defined; ++variant) {
        digits.insert(variant);
    }
    model.variants.assign(digits.begin(), digits.end());
    if (unprefixed && defined <= 0) {
        model.variants.push_back(OtherVariant);
    }
}

// Each variant's run: the selection, the check before writing, and the bytes
// of the members its accepted update entries write.
void RunVariants(UpdateModel& model) {
    lstrcpyA(InstallRecord.InstPath, ShortestInstallFolder);
    for (int32_t variant : model.variants) {
        InstallRecord.InstMode = variant;
        SelectUpdateEntries();
        SelectCopyEntries();
        EntryCheckRecord check;
        CheckSelectedEntries(&check);
        VariantRun run{variant, {}, 0};
        for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
            const char* path = UpdateList.Path[slot];
            ULONGLONG offset = 0;
            const PackageEntry* member =
                FindPackageMember(PackageDirectory, path + UpdateList.NamePosition[slot], &offset);
            run.entries.push_back({UpdateFileList, UpdateList.KeyNumber[slot], path, 0,
                                   check.Update[slot], member != nullptr});
            if (check.Update[slot] == EntryAccepted && member != nullptr) {
                run.memberBytes += member->Size;
            }
        }
        for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
            run.entries.push_back({CopyFileList, CopyList.KeyNumber[slot], CopyList.Path[slot],
                                   CopyList.DiscNumber[slot], check.Copy[slot], false});
        }
        model.runs.push_back(std::move(run));
    }
}

// The members, and which of them the update uses: UPDATE.INI, and those that
// an update entry the run reads names, for any variant; and the update's
// size, its package's length taken as inputs.packageBytes when given.
void ReadMembers(UpdateModel& model, const LintInputs& inputs) {
    model.hasPackage = PackageDirectory != nullptr;
    if (!model.hasPackage) {
        return;
    }
    const PackageEntry* entries = PackageEntries(PackageDirectory);
    model.size = SizeOfUpdate(inputs.packageBytes.value_or(PackageImage.Length),
                              {entries, PackageDirectory->EntryCount});
    model.size.upTo = inputs.packageBytesUpTo;
    for (DWORD i = 0; i < PackageDirectory->EntryCount; ++i) {
        const std::string name = EntryName(entries[i]);
        ULONGLONG offset = 0;
        const PackageEntry* found = FindPackageMember(PackageDirectory, name.c_str(), &offset);
        model.members.push_back(
            {name, MemberLabel(entries[i], i), entries[i].Size, false, found != &entries[i]});
    }
    const auto use = [&](const char* name) {
        ULONGLONG offset = 0;
        if (const PackageEntry* found = FindPackageMember(PackageDirectory, name, &offset)) {
            model.members[static_cast<size_t>(found - entries)].used = true;
        }
    };
    use(UpdateIniName);
    for (const ListKey& key : model.keys) {
        if (key.list == UpdateFileList && key.reached) {
            use(MemberNameOf(key.entry.c_str()));
        }
    }
}

// The installed SETUP.INI through LoadSetupDescription, as start-up calls it
// (missing keys silent); not when its encoding hides its keys.
SetupCheck CheckSetupIni(std::string_view bytes) {
    SetupCheck check;
    check.encoding = ReadFileEncoding(bytes);
    if (HidesKeys(check.encoding.encoding)) {
        return check;
    }
    const size_t shown = ShownProgramBoxes().size();
    const MissingKeyQuietScope quiet(1);
    check.loaded = LoadSetupDescription() != 0;
    if (check.loaded) {
        for (size_t n = 0; n < check.diskCheckFiles.size(); ++n) {
            check.diskCheckFiles[n] = SetupDescription.DiskCheckFile[n];
        }
        check.installSelects = SetupDescription.InstallSelects;
        return check;
    }
    check.key = SetupFailure.Key;
    if (SetupFailure.Reason == SetupKeyMissing) {
        check.problem = "missing or empty: the updater stops at start-up without a message";
    } else {
        check.problem = "the updater stops at start-up with \"";
        check.problem += ShownProgramBoxes().size() > shown
                             ? cp932::ToUtf8Lossy(ShownProgramBoxes()[shown].text)
                             : std::string(SetupRefusalText(SetupFailure.Reason));
        check.problem += '"';
    }
    return check;
}

} // namespace

UpdateModel ReadUpdateModel(LintInputs inputs) {
    UpdateModel model;
    model.iniLabel = std::move(inputs.iniLabel);
    model.packageLabel = std::move(inputs.packageLabel);
    model.setupLabel = std::move(inputs.setupLabel);
    model.mode = inputs.mode;
    model.iniEncoding = ReadFileEncoding(inputs.iniBytes);
    // In byte order of their paths, whatever order the folder listed them in.
    model.refusedFiles = std::move(inputs.refusedFiles);
    std::sort(model.refusedFiles.begin(), model.refusedFiles.end(),
              [](const RefusedFile& a, const RefusedFile& b) { return a.path < b.path; });
    if (!model.setupLabel.empty()) {
        model.setup = CheckSetupIni(inputs.setupBytes);
    }
    if (HidesKeys(model.iniEncoding.encoding)) {
        return model;
    }
    const MissingKeyQuietScope quiet(1);
    for (const char* key : UpdateIdentityKeys) {
        PathBuffer value;
        if (!ReadProfileString(UpdateIniSetupSection, key, value, PathBufferSize, UpdateIniPath)) {
            model.missingIdentityKeys.push_back(key);
        }
    }
    for (EntryList list : {UpdateFileList, CopyFileList}) {
        ReadListKeys(list, model);
    }
    ReadUnknownKeys(model);
    CollectVariants(model);
    RunVariants(model);
    ReadMembers(model, inputs);
    model.overwriteOnly = ReadOverwriteOnly() != 0;
    model.overwriteOnlyKey = ReadNumberKey(OverwriteOnlyKey);
    model.requiredKey = ReadNumberKey(RequiredDiskSpaceKey);
    model.required = ReadRequiredDiskSpace();
    return model;
}

FileEncoding ReadFileEncoding(std::string_view bytes) {
    FileEncoding file;
    file.encoding = DetectTextEncoding(bytes);
    if (file.encoding != TextEncoding::Utf8) {
        return file;
    }
    // The first line that holds a byte outside ASCII.
    size_t start = 0;
    for (int line = 1; start < bytes.size(); ++line) {
        size_t end = bytes.find('\n', start);
        end = end == std::string_view::npos ? bytes.size() : end;
        std::string_view text = bytes.substr(start, end - start);
        if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
            while (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
            }
            file.line = line;
            file.lineText = text;
            break;
        }
        start = end + 1;
    }
    return file;
}

std::string VariantName(const UpdateModel& model, int32_t variant) {
    if (variant != OtherVariant) {
        return "install variant " + std::to_string(variant);
    }
    return model.onlyUnprefixed ? "every install variant" : "the install variants no prefix names";
}
