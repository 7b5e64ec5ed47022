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
#include <set>

namespace {

// List keys are probed up to this number, to find the ones that the updater
// never reaches (behind a gap, or past number 15).
constexpr int ProbedKeyNumbers = 100;
// The install folder that each run is checked in: the shortest there is.
constexpr const char* ShortestInstallFolder = "C:\\";

int Capacity(EntryList list) {
    return list == UpdateFileList ? UpdateListCapacity : CopyListCapacity;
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
    // "UpdateFile5" for "UpdateFile05": a key the run never asks for.
    for (int n = 0; n < 10; ++n) {
        std::string unpadded = ListKeyName(list, n);
        unpadded.erase(unpadded.size() - 2, 1);
        PathBuffer value;
        if (ReadUpdateValue(unpadded.c_str(), value)) {
            model.unpaddedKeys.push_back(unpadded);
        }
    }
}

bool IsDigitVariant(int32_t variant) {
    return variant >= 0 && variant <= 9;
}

// The variants to check: the one asked for, else every digit that a prefix
// names, and one that none names when unprefixed entries exist.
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
    model.variants.assign(digits.begin(), digits.end());
    if (unprefixed) {
        model.variants.push_back(OtherVariant);
    }
    model.onlyUnprefixed = digits.empty();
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
// an update entry the run reads names, for any variant.
void ReadMembers(UpdateModel& model) {
    model.hasPackage = PackageDirectory != nullptr;
    if (!model.hasPackage) {
        return;
    }
    const PackageEntry* entries = PackageEntries(PackageDirectory);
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
// (missing keys silent).
SetupCheck CheckSetupIni() {
    SetupCheck check;
    const size_t shown = ShownProgramBoxes().size();
    const MissingKeyQuietScope quiet(1);
    check.loaded = LoadSetupDescription() != 0;
    if (check.loaded) {
        for (size_t n = 0; n < check.diskCheckFiles.size(); ++n) {
            check.diskCheckFiles[n] = SetupDescription.DiskCheckFile[n];
        }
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

UpdateModel ReadUpdateModel(std::string iniLabel, std::string packageLabel, std::string setupLabel,
                            std::optional<int32_t> mode) {
    UpdateModel model;
    model.iniLabel = std::move(iniLabel);
    model.packageLabel = std::move(packageLabel);
    model.setupLabel = std::move(setupLabel);
    model.mode = mode;
    const MissingKeyQuietScope quiet(1);
    for (const char* key : UpdateIdentityKeys) {
        PathBuffer value;
        if (!ReadProfileString(UpdateIniSetupSection, key, value, PathBufferSize, UpdateIniPath)) {
            model.missingIdentityKeys.push_back(key);
        }
    }
    if (!model.setupLabel.empty()) {
        model.setup = CheckSetupIni();
    }
    for (EntryList list : {UpdateFileList, CopyFileList}) {
        ReadListKeys(list, model);
    }
    CollectVariants(model);
    RunVariants(model);
    ReadMembers(model);
    model.overwriteOnly = ReadOverwriteOnly() != 0;
    PathBuffer value;
    model.requiredPresent = ReadUpdateValue(RequiredDiskSpaceKey, value) != 0;
    model.required = ReadRequiredDiskSpace();
    return model;
}

std::string VariantName(const UpdateModel& model, int32_t variant) {
    if (variant != OtherVariant) {
        return "install variant " + std::to_string(variant);
    }
    return model.onlyUnprefixed ? "every install variant" : "the install variants no prefix names";
}
