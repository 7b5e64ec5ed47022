// An update as fa2 lint sees it, read once with the program's own code: the
// keys of UPDATE.INI, the entries each install variant's run selects and how
// its check before writing judges them, the package's members, and the
// installed SETUP.INI. The checks (checks.h) only look at this.
#pragma once

#include "tools/fa2/lint/text_encoding.h"
#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/update_size.h"

#include "archive/package.h"
#include "updater/update_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An install variant that no prefix names: no byte minus '0' reaches it.
constexpr int32_t OtherVariant = 1000;

// A key of either list that UPDATE.INI holds, with its number up to 99.
struct ListKey {
    EntryList list;
    int number;
    std::string key;
    std::string value; // code page 932
    bool reached;      // the run reads it: before the list's first gap, at most number 15
    std::optional<int32_t> variant; // the install variant its prefix names (VariantPrefix)
    std::string entry;              // after any variant prefix
};

// An entry that one variant's run selects, and the run's check of it.
struct SelectedEntry {
    EntryList list;
    int number;
    std::string path; // after its prefixes (code page 932)
    int32_t disc;     // a copy entry's disc: 0 none, UnknownDisc for a prefix that is no digit
    EntryRefusal refusal;
    bool memberFound; // an update entry's member is in the package (FindPackageMember)
};

// One install variant's run: what it selects, in the run's order.
struct VariantRun {
    int32_t variant;
    std::vector<SelectedEntry> entries;
    // The bytes of the members that its accepted update entries write.
    uint64_t memberBytes = 0;
};

struct MemberUse {
    std::string name; // code page 932
    std::string label;
    uint32_t size;
    bool used = false;     // UPDATE.INI, or named by an update entry the run reads
    bool shadowed = false; // an earlier member has the same name, so extraction never finds it
};

// How a profile file is encoded; for UTF-8, the first line that shows it.
struct FileEncoding {
    TextEncoding encoding = TextEncoding::ShiftJis;
    int line = 0;         // from 1
    std::string lineText; // its bytes, without the line end
};

// The installed SETUP.INI as the program's parse leaves it.
struct SetupCheck {
    FileEncoding encoding;
    bool loaded = false;                        // not tried when the encoding hides its keys
    std::string key;                            // where the parse stopped
    std::string problem;                        // why, in words (UTF-8)
    std::array<std::string, 10> diskCheckFiles; // code page 932
    int32_t installSelects = 0;                 // the install variants are 0 to this - 1
};

// A key of UPDATE.INI that the updater never reads, near one that it does.
struct UnknownKey {
    const char* section;
    std::string key;   // as written (code page 932)
    std::string known; // the key it is nearest to
    bool otherSection; // which is a key of the other section
};

// A number key of [UPDATE] as written and as the run reads it.
struct NumberKey {
    bool present = false;
    std::string text;   // the value (code page 932)
    bool number = true; // an optional sign and decimal digits, nothing else
    int32_t read = 0;   // what the run makes of it
};

// What lint reads: UPDATE.INI at UpdateIniPath and its bytes, the package
// at PackageDirectory (or none), the installed SETUP.INI at SetupIniPath and
// its bytes when setupLabel is not empty, and the files of a folder source
// that cannot be members.
struct LintInputs {
    std::string iniLabel;     // UPDATE.INI in messages
    std::string packageLabel; // the package in messages
    std::string setupLabel;   // the installed SETUP.INI in messages
    std::string iniBytes;
    std::string setupBytes;
    std::vector<RefusedFile> refusedFiles;
    // For an outline: the whole package's length (for a folder, the most its
    // package can take: packageBytesUpTo), which its size is judged by;
    // none: the length of the package given.
    std::optional<uint64_t> packageBytes;
    bool packageBytesUpTo = false;
    // Only this install variant; none: every variant that a prefix names or
    // that SETUP.INI defines, and one that none names when unprefixed
    // entries exist and SETUP.INI defines none.
    std::optional<int32_t> mode;
};

struct UpdateModel {
    std::string iniLabel;
    std::string packageLabel;
    std::string setupLabel;
    std::optional<int32_t> mode;
    FileEncoding iniEncoding;
    std::vector<RefusedFile> refusedFiles;
    std::vector<std::string> missingIdentityKeys;
    std::optional<SetupCheck> setup;
    std::vector<ListKey> keys; // both lists, each by number
    // Of each list (by EntryList), the lowest number that has no key.
    int firstMissing[2] = {0, 0};
    std::vector<std::string>
        unpaddedKeys;                    // "UpdateFile5" and the like, which the run never asks for
    std::vector<UnknownKey> unknownKeys; // in [SETUP], then [UPDATE], in file order
    std::vector<int32_t> variants; // the variants checked (OtherVariant: those no prefix names)
    bool onlyUnprefixed = true;    // no entry names a variant
    std::vector<VariantRun> runs;  // one per variant
    bool hasPackage = false;
    std::vector<MemberUse> members;
    UpdateSize size;            // what the program holds of the package at once
    bool overwriteOnly = false; // OverwriteOnly as the run reads it
    NumberKey overwriteOnlyKey;
    NumberKey requiredKey;
    uint32_t required = 0; // RequiredDiskSpace as the run reads it
};

// The model; when UPDATE.INI's encoding hides its keys, only its encoding,
// the refused files and SETUP.INI.
UpdateModel ReadUpdateModel(LintInputs inputs);

// The encoding of a profile file's bytes.
FileEncoding ReadFileEncoding(std::string_view bytes);

// How the model names a variant in findings: "install variant 2", "every
// install variant", "the install variants no prefix names".
std::string VariantName(const UpdateModel& model, int32_t variant);
