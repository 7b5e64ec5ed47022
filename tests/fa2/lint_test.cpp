// fa2 lint, run as a user runs it: one case per kind of mistake, on an
// UPDATE.INI and a package written here, and the demo package.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fa2test {
namespace {

// Runs the fa2 lint command the way a user would, through ToolTest's Run, and checks both the
// exact stderr and the exit code. Text helpers build the UPDATE.INI and SETUP.INI contents,
// including UTF-16 re-encodings, and the finding lines each run must print. Cases() lists the
// table of LintCase entries. The parameterized test writes each case's files through Path, runs
// lint and compares stderr line for line, so the wording and the order of findings are both fixed.
// Separate tests cover the demo package, --strict, a folder given as input, size warnings, build's
// use of the same checks, repeatable order, and unreadable input or bad usage.
const std::string Identity = "[SETUP]\r\n"
                             "CompanyName=H\r\n"
                             "GameTitle=T\r\n"
                             "GameClass=C\r\n"
                             "GameDir=D\r\n";

// An UPDATE.INI of the identity above and these [UPDATE] lines.
std::string Ini(const std::string& update) {
    // Identity ends with its own CRLF, so [UPDATE] starts on a fresh line. For example,
    // Ini("UpdateFile00=A.DAT\r\n") gives the four [SETUP] keys, then [UPDATE] and that one entry.
    // It adds no RequiredDiskSpace, so any case that leaves it out draws the missing warning.
    std::string text = Identity;
    text += "[UPDATE]\r\n";
    text += update;
    return text;
}

// An installed SETUP.INI that the updater accepts, with a probe for disc 1
// only, and the extra lines.
std::string InstalledSetup(const std::string& extra) {
    // Only DiskCheckFile1 is set, so a case that copies from disc 2 draws the DiskCheckFile2
    // warning. InstallSelects and the InstallTitleN and InstallFilesN keys come from extra, which
    // lets a case make the file accepted or refused.
    std::string text = "[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameDir=D\r\nGameExe=G.EXE\r\n"
                       "UninstExe=U.EXE\r\nSetupBmp=S.BMP\r\nShortcuts=0\r\n"
                       "DiskCheckFile1=DISC1.ID\r\n";
    text += extra;
    return text;
}

// A holds 10 bytes and B holds 50: these are the sizes the RequiredDiskSpace findings add up. That
// gives 10 for A alone, 50 for B alone and 60 for both.
const PackageMemberSource A = Member("A.DAT", std::string(10, 'a'), true);
const PackageMemberSource B = Member("B.DAT", std::string(50, 'b'), false);

// With Package, UPDATE.INI from updateIni goes into pkg.fa2 ahead of the case's members.
// PackageWithoutIni writes the members alone. UpdateIni writes updateIni as a loose UPDATE.INI and
// ignores members.
enum class Source { Package, PackageWithoutIni, UpdateIni };

// One row of the table: the input to build, the arguments to add, and everything lint must print
// and return for it.
struct LintCase {
    // Also serves as the gtest name of the instantiated test, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    std::string updateIni; // code page 932
    // Members are added after UPDATE.INI in this order. The order matters where two names match
    // without regard to case, since the earlier one is the one found. Members are ignored for
    // Source::UpdateIni.
    std::vector<PackageMemberSource> members;
    // Appended after the input argument, for example --mode N or --setup SETUP.INI.
    std::vector<std::string> options;
    std::vector<std::string> findings; // the lines on stderr
    // In these cases this is 1 when any expected finding is an error and 0 when all are warnings
    // or there are none. Usage errors, which exit 2, are tested further down.
    int exitCode;
    Source source = Source::Package;
    std::string setupIni = {}; // written as SETUP.INI and given with --setup when not empty
};

// gtest finds this overload by argument-dependent lookup and prints only the case name in failure
// messages, rather than the struct's bytes.
void PrintTo(const LintCase& c, std::ostream* out) {
    *out << c.name;
}

// The finding line for the UPDATE.INI in pkg.fa2, for pkg.fa2 itself, for a
// lone UPDATE.INI and for SETUP.INI.
std::string InPackageIni(const std::string& rest) {
    // Each prefix names the input as lint sees it. The package is passed as pkg.fa2, with its
    // UPDATE.INI shown in parentheses, and a loose file appears under its own name. These prefixes
    // must match the file names the parameterized test hands to lint.
    std::string line = "fa2: pkg.fa2(UPDATE.INI): ";
    line += rest;
    return line;
}
std::string InPackage(const std::string& rest) {
    std::string line = "fa2: pkg.fa2: ";
    line += rest;
    return line;
}
std::string InIni(const std::string& rest) {
    std::string line = "fa2: UPDATE.INI: ";
    line += rest;
    return line;
}
std::string InSetup(const std::string& rest) {
    std::string line = "fa2: SETUP.INI: ";
    line += rest;
    return line;
}

// UTF-8 text of the Basic Multilingual Plane as UTF-16, in either byte
// order, with or without the byte order mark.
std::string Utf16(const std::string& utf8, bool littleEndian, bool mark) {
    // Builds the bytes two at a time, one 16-bit unit per BMP character, so N ASCII characters
    // give 2N bytes, plus 2 for the mark.
    std::string out;
    // put writes one 16-bit unit as two bytes. For example, 0x0041 gives 41 00 little-endian and
    // 00 41 big-endian.
    const auto put = [&](unsigned unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    if (mark) {
        // The mark is U+FEFF, so it comes out as FF FE little-endian and FE FF big-endian.
        put(0xFEFF);
    }
    for (size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // The lead byte decides the sequence length: one byte below 0x80, two below 0xE0, and
        // three otherwise, the most a Basic Multilingual Plane character needs.
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
        // The lead byte keeps only its payload bits: 7 for one byte, 5 for two and 4 for three.
        // Each continuation byte then shifts in its low 6 bits. For example, C3 A9 gives (0x03 <<
        // 6) | 0x29 = 0xE9.
        unsigned code = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
        for (size_t i = 1; i < length; ++i) {
            code = code << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        put(code);
        at += length;
    }
    return out;
}

// An UPDATE.INI, as UTF-8, whose only fault is its encoding.
std::string Utf8Ini() {
    // The title holds non-ASCII text, so the encoding finding has a line to quote whose bytes read
    // differently as Shift-JIS. The rest matches Ini with RequiredDiskSpace=10 and A.DAT, so a
    // package holding only A draws no other finding.
    return Utf8(u8"[SETUP]\r\nCompanyName=H\r\nGameTitle=月影の館\r\nGameClass=C\r\nGameDir=D\r\n"
                u8"[UPDATE]\r\nRequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n");
}

// The encoding finding of a UTF-16 file, with or without its mark.
std::string Utf16Finding(const std::string& file, const std::string& encoding, bool mark) {
    // Builds the whole expected line for a file in UTF-16. File is the prefix text, such as
    // pkg.fa2(UPDATE.INI) or UPDATE.INI, and encoding is the wording lint uses for the byte order
    // and mark.
    std::string line = "fa2: ";
    line += file;
    line += ": encoding: error: the file is ";
    line += encoding;
    line += ", not Shift-JIS (code page 932): read as Shift-JIS, no key reads as written (a NUL "
            "byte stands beside every ASCII character)";
    // The conversion clause belongs only to the with-mark line, matching the cases built with mark
    // set. Without a mark, the line goes straight from the NUL-byte remark to the advice.
    if (mark) {
        line += ", and a profile reader that honours the mark converts the text to the system's "
                "code page, which is 932 only on a Japanese Windows";
    }
    line += "; save it as Shift-JIS (code page 932), and fa2 lint checks its keys";
    return line;
}

// Sixteen entries UpdateFile00 to UpdateFile15, all naming A.DAT.
std::string FullUpdateList() {
    std::string lines;
    // Keys need two digits. n = 5 gives UpdateFile05 and n = 12 gives UpdateFile12, so all sixteen
    // are keys the updater reads, and UpdateFile16 is the first key past them.
    for (int n = 0; n < 16; ++n) {
        lines += "UpdateFile";
        lines += n < 10 ? "0" : "";
        lines += std::to_string(n);
        lines += "=A.DAT\r\n";
    }
    return lines;
}

// Each entry gives, in LintCase field order, the name, the UPDATE.INI text, the members after it,
// extra options, the expected stderr lines in order and the exit code, and optionally the source
// and the SETUP.INI text. Sizes follow A (10) and B (50). RequiredDiskSpace=60 covers both. In
// RequiredDiskSpaceBelowOneVariant, 20 covers variant 1 (A, 10) but not variant 2 (B, 50). In
// TwoDigitsBeforeAComma the members are A and a 1-byte "12,B.DAT", 11 bytes in all, which is above
// the 10 required.
std::vector<LintCase> Cases() {
    // The lists also fix lint's reporting order: key findings come before the package's member
    // warnings, and for a key with both, the error comes before the warning. Cases in UTF-16, or
    // in UTF-8 with a mark, expect the encoding line alone, even where B is never written, because
    // such a file hides every key. UpdateIni cases run no member checks, so their free-space
    // warnings carry no byte totals.
    return {
        {"Clean", Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"), {A}, {}, {}, 0},
        {"MemberFoundWithoutRegardToCase",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=DATA\\a.dat\r\n"),
         {A},
         {},
         {},
         0},
        {"MissingSetupKeys",
         "[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\n[UPDATE]\r\nRequiredDiskSpace=10\r\n"
         "UpdateFile00=A.DAT\r\n",
         {A},
         {},
         {InPackageIni("GameClass: error: missing or empty in [SETUP]: the updater stops at "
                       "start-up"),
          InPackageIni("GameDir: error: missing or empty in [SETUP]: the updater stops at "
                       "start-up")},
         1},
        {"GapHidesLaterEntries",
         Ini("RequiredDiskSpace=60\r\nUpdateFile00=A.DAT\r\nUpdateFile02=B.DAT\r\n"
             "CopyFile01=1:MOVIE\r\n"),
         {A, B},
         {},
         {InPackageIni("UpdateFile02: error: never read: UpdateFile01 is missing or empty, and "
                       "the updater stops reading the list there"),
          InPackageIni("CopyFile01: error: never read: CopyFile00 is missing or empty, and the "
                       "updater stops reading the list there"),
          InPackage("member \"B.DAT\": warning: no entry writes it")},
         1},
        {"EntryPastTheSixteenRead",
         Ini(FullUpdateList() + "RequiredDiskSpace=200\r\nUpdateFile16=B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("UpdateFile16: error: never read: the updater reads the list up to "
                       "UpdateFile15 only"),
          InPackage("member \"B.DAT\": warning: no entry writes it")},
         1},
        {"KeyWithoutLeadingZero",
         Ini("RequiredDiskSpace=60\r\nUpdateFile00=A.DAT\r\nUpdateFile1=B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("UpdateFile1: error: never read: the updater reads the key UpdateFile01"),
          InPackage("member \"B.DAT\": warning: no entry writes it")},
         1},
        {"MemberNotInPackage",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=VOICE2.PAK\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: member \"VOICE2.PAK\" is not in the package: the "
                       "updater stops here with \"Can't Find File in Resource !!\" after "
                       "writing the entries before it")},
         1},
        {"UnusedAndShadowedMembers",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"),
         {A, B, Member("a.dat", "second", false)},
         {},
         {InPackage("member \"B.DAT\": warning: no entry writes it"),
          InPackage("member \"a.dat\": warning: never written: the member before it with the same "
                    "name is the one the updater finds")},
         0},
        {"MemberNameTooLong",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=DATA\\ABCDEFGHIJK."
             "DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: member name \"ABCDEFGHIJK.DAT\" is 15 bytes long: a "
                       "package member's name has at most 14")},
         1},
        {"VariantPrefixNotADigit",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=x,A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: the variant prefix 'x' is not a digit: no install "
                       "variant selects the entry")},
         1},
        {"DiscPrefixNotADigit",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=x:MOVIE\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile00: error: \"x:MOVIE\" has a disc prefix that is not a "
                       "digit: the updater refuses it and stops")},
         1},
        {"UpdateEntryLeavesTheFolder",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=..\\A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: \"..\\A.DAT\" leaves the install folder: the "
                       "updater refuses it and stops")},
         1},
        {"CopyEntryLeavesTheFolder",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1:DATA\\..\\..\\SAVE\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile00: error: \"DATA\\..\\..\\SAVE\" leaves the install folder: the "
                       "updater refuses it and stops")},
         1},
        {"UpdateEntryNamesADevice",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=DATA\\Con .txt\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: \"DATA\\Con .txt\" names a device (CON, PRN, AUX, "
                       "NUL, COM1-COM9, LPT1-LPT9, with any extension), not a file: the updater "
                       "refuses it and stops")},
         1},
        {"UpdateEntryCarriesADrive",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=C:A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: \"C:A.DAT\" names a drive and leaves the install "
                       "folder: the updater refuses it and stops")},
         1},
        {"UpdateEntryEndsInADot",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=DATA.\\A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: \"DATA.\\A.DAT\" has a part that ends in a dot or a "
                       "blank, which Windows drops, so another file would be written: the "
                       "updater refuses it and stops")},
         1},
        {"UpdateEntryHasAnEmptyPart",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=DATA\\\\A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: \"DATA\\\\A.DAT\" has an empty part (nothing "
                       "before, between or after its backslashes): the updater refuses it and "
                       "stops")},
         1},
        {"CopyEntryNamesAStream",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1:MOVIE:S\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile00: error: \"MOVIE:S\" names an alternate data stream (a ':' "
                       "inside a name): the updater refuses it and stops")},
         1},
        {"CopyEntryHoldsAWildcard",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1:*.MPG\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile00: error: \"*.MPG\" holds a character that Windows does not "
                       "allow in a file name (< > \" | ? * or a control character): the updater "
                       "refuses it and stops")},
         1},
        // C:\ and 256 bytes and two NULs are 261 bytes.
        {"EntryTooLongForAnyInstallFolder",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1:" + std::string(256, 'X') +
             "\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile00: error: \"" + std::string(256, 'X') +
                       "\" is too long: joined to the install folder it leaves no 260-byte path "
                       "with room for a temporary file beside it, even for the install folder "
                       "C:\\: the updater refuses it and stops")},
         1},
        // The folder A.DAT lands in: 94 bytes, a backslash, 150 bytes and a
        // backslash are the 246 that leave room for a temporary file.
        {"EntryTooLongForTheAssumedInstallFolder",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=" + std::string(150, 'D') + "\\A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile00: warning: \"" + std::string(150, 'D') +
                       "\\A.DAT\" fits an install folder of at most 94 bytes (fa2 lint assumes "
                       "100): in a longer one the updater refuses it and stops")},
         0},
        {"NamesThatOnlyLookHostilePass",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=CONFIG.SYS\r\nUpdateFile01=console.txt\r\n"
             "UpdateFile02=COM10\r\nUpdateFile03=LPT0\r\nUpdateFile04=a.b\r\n"
             "UpdateFile05=ゲーム表\\表.PAK\r\nCopyFile00=1:ソフト\\ポ.DAT\r\n"),
         {},
         {},
         {},
         0,
         Source::UpdateIni},
        {"CopyEntryWithoutAnyDiscBeforeIt",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=MOVIE\r\n"
             "CopyFile01=1:OPENING\r\nCopyFile02=EXTRA\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile00: error: \"MOVIE\" has no disc number, and no copy entry "
                       "before it searches a disc: there is no drive to copy from (every install "
                       "variant): the updater refuses it and stops")},
         1},
        {"CopyEntryWithoutDiscForVariantsWithoutOne",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1,1:OPENING\r\n"
             "CopyFile01=EXTRA\r\n"),
         {A},
         {},
         {InPackageIni("CopyFile01: error: \"EXTRA\" has no disc number, and no copy entry "
                       "before it searches a disc: there is no drive to copy from (the install "
                       "variants no prefix names): the updater refuses it and stops")},
         1},
        {"RequiredDiskSpaceMissing",
         Ini("UpdateFile00=A.DAT\r\nUpdateFile01=B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("RequiredDiskSpace: warning: missing: the updater checks no free space "
                       "before it writes (60 bytes of members for every install variant)")},
         0},
        {"RequiredDiskSpaceNoNumber",
         Ini("RequiredDiskSpace=plenty\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("RequiredDiskSpace: warning: \"plenty\" is not a number: the updater reads "
                       "it as 0 and checks no free space before it writes (10 bytes of members "
                       "for every install variant)")},
         0},
        {"RequiredDiskSpaceBelowOneVariant",
         Ini("RequiredDiskSpace=20\r\nUpdateFile00=1,A.DAT\r\nUpdateFile01=2,B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("RequiredDiskSpace: warning: 20 bytes is below the 50 bytes of members "
                       "for install variant 2")},
         0},
        {"ModeChecksOnlyItsVariant",
         Ini("RequiredDiskSpace=20\r\nUpdateFile00=1,A.DAT\r\nUpdateFile01=2,B.DAT\r\n"
             "UpdateFile02=2,GONE.DAT\r\n"),
         {A, B},
         {"--mode", "1"},
         {},
         0},
        {"EveryVariantChecked",
         Ini("RequiredDiskSpace=60\r\nUpdateFile00=1,A.DAT\r\nUpdateFile01=2,B.DAT\r\n"
             "UpdateFile02=2,GONE.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("UpdateFile02: error: member \"GONE.DAT\" is not in the package: the "
                       "updater stops here with \"Can't Find File in Resource !!\" after "
                       "writing the entries before it")},
         1},
        {"NothingForTheVariant",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=1,A.DAT\r\n"),
         {A},
         {"--mode", "3"},
         {InPackageIni("UPDATE: error: no UpdateFile or CopyFile entry applies to install "
                       "variant 3: the updater stops with \"No 'UpdateFileXX' and "
                       "'CopyFileXX'\"")},
         1},
        {"NoEntriesAtAll",
         Ini(""),
         {A},
         {},
         {InPackageIni("UPDATE: error: no UpdateFile or CopyFile entry applies: the updater "
                       "stops with \"No 'UpdateFileXX' and 'CopyFileXX'\""),
          InPackage("member \"A.DAT\": warning: no entry writes it")},
         1},
        {"DiscWithoutDiskCheckFile",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1:OPENING\r\n"
             "CopyFile01=2:MOVIE\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InPackageIni("CopyFile01: warning: disc 2 has no DiskCheckFile2 in SETUP.INI: the "
                       "updater takes any disc in a CD-ROM drive for it")},
         0,
         Source::Package,
         InstalledSetup("InstallSelects=0\r\n")},
        {"SetupIniRefused",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InSetup(Utf8(u8"InstallSelects: error: the updater stops at start-up with "
                       u8"\"SETUP.INI : InstallSelect オーバー\""))},
         1,
         Source::Package,
         InstalledSetup("InstallSelects=4\r\n")},
        {"SetupIniKeyMissing",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InSetup("InstallTitle0: error: missing or empty: the updater stops at start-up "
                  "without a message")},
         1,
         Source::Package,
         InstalledSetup("InstallSelects=1\r\nInstallFiles0=G.EXE\r\n")},
        {"PackageWithoutUpdateIni",
         "",
         {A},
         {},
         {InPackage("member \"UPDATE.INI\": error: not in the package: the updater stops at "
                    "start-up with \"UPDATE.INI not found at UPDATE.FA2\"")},
         1,
         Source::PackageWithoutIni},
        {"UpdateIniAloneHasNoMemberChecks",
         Ini("UpdateFile00=NOTHERE.DAT\r\n"),
         {},
         {},
         {InIni("RequiredDiskSpace: warning: missing: the updater checks no free space before it "
                "writes")},
         0,
         Source::UpdateIni},
        // Encodings: the updater reads Shift-JIS; a byte order mark or
        // UTF-16 hides every key (nothing else is said), UTF-8 alters texts.
        {"Utf8WithoutMark",
         Utf8Ini(),
         {A},
         {},
         {InPackageIni(Utf8(u8"encoding: error: the file is UTF-8, not Shift-JIS (code page 932): "
                            u8"the updater reads its bytes as Shift-JIS, so line 3, "
                            u8"\"GameTitle=月影の館\", reads as "
                            u8"\"GameTitle=譛亥ｽｱ縺ｮ鬢ｨ\"; save it as Shift-JIS (code page 932)"))},
         1},
        {"Utf8WithMark",
         "\xEF\xBB\xBF" + Utf8Ini(),
         {A, B},
         {},
         {InPackageIni("encoding: error: the file is UTF-8 with a byte order mark, not "
                       "Shift-JIS (code page 932): read as Shift-JIS, the mark (bytes EF BB BF) "
                       "becomes part of its first line, and a profile reader that honours the "
                       "mark converts the text to the system's code page, which is 932 only on a "
                       "Japanese Windows; save it as Shift-JIS (code page 932), and fa2 lint "
                       "checks its keys")},
         1},
        {"Utf16LittleEndianWithMark",
         Utf16(Utf8Ini(), true, true),
         {A, B},
         {},
         {Utf16Finding("pkg.fa2(UPDATE.INI)", "UTF-16 (little-endian, with a byte order mark)",
                       true)},
         1},
        {"Utf16BigEndianWithMark",
         Utf16(Utf8Ini(), false, true),
         {A},
         {},
         {Utf16Finding("pkg.fa2(UPDATE.INI)", "UTF-16 (big-endian, with a byte order mark)", true)},
         1},
        {"Utf16LittleEndianWithoutMark",
         Utf16(Utf8Ini(), true, false),
         {},
         {},
         {Utf16Finding("UPDATE.INI", "UTF-16 (little-endian, without a byte order mark)", false)},
         1,
         Source::UpdateIni},
        {"Utf16BigEndianWithoutMark",
         Utf16(Utf8Ini(), false, false),
         {},
         {},
         {Utf16Finding("UPDATE.INI", "UTF-16 (big-endian, without a byte order mark)", false)},
         1,
         Source::UpdateIni},
        // Shift-JIS with kana and kanji is never valid UTF-8 (a lead byte
        // 0x81-0x9F cannot start a UTF-8 character).
        {"ShiftJisWithJapanese",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n") + "; 月影の館 アップデート\r\n",
         {A},
         {},
         {},
         0},
        // Both valid UTF-8 and plausible Shift-JIS: half-width katakana
        // C2-DF each followed by a byte A1-BF (ﾃｽ, ﾏｲ, ﾒｰ are the UTF-8 of
        // "ý", "ϲ", "Ұ") or by a double-byte character of a lead byte
        // 81-9F and an ASCII trail byte (ﾃア is the UTF-8 of "ÃA"). Taken
        // for the Shift-JIS they are.
        {"BothUtf8AndPlausibleShiftJis",
         "[SETUP]\r\nCompanyName=ﾃｽ ﾏｲ\r\nGameTitle=ﾒｰﾃア\r\nGameClass=C\r\nGameDir=D\r\n"
         "[UPDATE]\r\nRequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n",
         {A},
         {},
         {},
         0},
        {"SetupIniInUtf16",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=2:MOVIE\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {Utf16Finding("SETUP.INI", "UTF-16 (little-endian, with a byte order mark)", true)},
         1,
         Source::Package,
         Utf16(InstalledSetup("InstallSelects=0\r\n"), true, true)},
        {"SetupIniInUtf8",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=2:MOVIE\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InSetup(Utf8(
              u8"encoding: error: the file is UTF-8, not Shift-JIS (code page 932): "
              u8"the updater reads its bytes as Shift-JIS, so line 11, \"GameClass=館\", reads as "
              u8"\"GameClass=鬢ｨ\"; save it as Shift-JIS (code page 932)")),
          InPackageIni("CopyFile00: warning: disc 2 has no DiskCheckFile2 in SETUP.INI: the "
                       "updater takes any disc in a CD-ROM drive for it")},
         1,
         Source::Package,
         InstalledSetup("InstallSelects=0\r\n") + Utf8(u8"GameClass=館\r\n")},
        // Keys the updater never reads, near one it reads (without regard to
        // case, a swap of neighbours counting as one edit); others are left
        // alone.
        {"MisspelledKeys",
         "[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameClass=C\r\nGameDir=D\r\n"
         "InstalVersion=1.1\r\ngametitlea=T2\r\n[UPDATE]\r\nRequiredDiskSpace=60\r\n"
         "UpdateFile00=A.DAT\r\nUpdateFlie01=B.DAT\r\nupdatefile1=B.DAT\r\nUpdatFlie02=B.DAT\r\n"
         "OverwriteOnl=1\r\nComment=by hand\r\nUpdtFle03=B.DAT\r\n",
         {A, B},
         {},
         {InPackageIni("UpdateFile1: error: never read: the updater reads the key UpdateFile01"),
          InPackageIni("InstalVersion: warning: not a key that the updater reads in [SETUP]: did "
                       "you mean InstallVersion?"),
          InPackageIni("UpdateFlie01: warning: not a key that the updater reads in [UPDATE]: did "
                       "you mean UpdateFile01?"),
          InPackageIni("UpdatFlie02: warning: not a key that the updater reads in [UPDATE]: did "
                       "you mean UpdateFile02?"),
          InPackageIni("OverwriteOnl: warning: not a key that the updater reads in [UPDATE]: did "
                       "you mean OverwriteOnly?"),
          InPackage("member \"B.DAT\": warning: no entry writes it")},
         1},
        {"KeyInTheOtherSection",
         "[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameClass=C\r\nRequiredDiskSpace=10\r\n"
         "[UPDATE]\r\nGameDir=D\r\nUpdateFile00=A.DAT\r\n",
         {A},
         {},
         {InPackageIni("GameDir: error: missing or empty in [SETUP]: the updater stops at "
                       "start-up"),
          InPackageIni("RequiredDiskSpace: warning: not a key that the updater reads in [SETUP]: "
                       "did you mean RequiredDiskSpace in [UPDATE]?"),
          InPackageIni("GameDir: warning: not a key that the updater reads in [UPDATE]: did you "
                       "mean GameDir in [SETUP]?"),
          InPackageIni("RequiredDiskSpace: warning: missing: the updater checks no free space "
                       "before it writes (10 bytes of members for every install variant)")},
         1},
        // Number keys: what the run reads from a value that is not a number.
        {"OverwriteOnlyWord",
         Ini("RequiredDiskSpace=10\r\nOverwriteOnly=yes\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("OverwriteOnly: warning: \"yes\" is not a number: the updater reads it as "
                       "0, so OverwriteOnly is off and every update entry is written")},
         0},
        {"OverwriteOnlyDigitsAndMore",
         Ini("RequiredDiskSpace=10\r\nOverwriteOnly=1 (on)\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("OverwriteOnly: warning: \"1 (on)\" is not a number: the updater reads it "
                       "as 1, so OverwriteOnly is on")},
         0},
        {"NumbersWithSignAndQuotes",
         Ini("RequiredDiskSpace=\"+60\"\r\nOverwriteOnly=-0\r\nUpdateFile00=A.DAT\r\n"
             "UpdateFile01=B.DAT\r\n"),
         {A, B},
         {},
         {},
         0},
        {"RequiredDiskSpaceWithUnit",
         Ini("RequiredDiskSpace=12MB\r\nUpdateFile00=A.DAT\r\nUpdateFile01=B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("RequiredDiskSpace: warning: \"12MB\" is not a number: the updater reads "
                       "it as 12 bytes"),
          InPackageIni("RequiredDiskSpace: warning: 12 bytes is below the 60 bytes of members "
                       "for every install variant")},
         0},
        {"RequiredDiskSpaceZero",
         Ini("RequiredDiskSpace=0\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("RequiredDiskSpace: warning: 0: the updater checks no free space before "
                       "it writes (10 bytes of members for every install variant)")},
         0},
        {"RequiredDiskSpaceWordWithNothingWritten",
         Ini("RequiredDiskSpace=none\r\nCopyFile00=1:MOVIE\r\n"),
         {},
         {},
         {InIni("RequiredDiskSpace: warning: \"none\" is not a number: the updater reads it as 0 "
                "and checks no free space before it writes")},
         0,
         Source::UpdateIni},
        // The install variants that SETUP.INI defines are checked without
        // --mode.
        {"VariantsThatSetupIniDefines",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=1,A.DAT\r\nCopyFile00=3,1:MOVIE\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InPackageIni("UPDATE: error: no UpdateFile or CopyFile entry applies to install variant "
                       "0, one of the 3 that SETUP.INI defines (InstallSelects): the updater "
                       "stops with \"No 'UpdateFileXX' and 'CopyFileXX'\""),
          InPackageIni("UPDATE: error: no UpdateFile or CopyFile entry applies to install variant "
                       "2, one of the 3 that SETUP.INI defines (InstallSelects): the updater "
                       "stops with \"No 'UpdateFileXX' and 'CopyFileXX'\"")},
         1,
         Source::Package,
         InstalledSetup("InstallSelects=3\r\nInstallTitle0=A\r\nInstallFiles0=G.EXE\r\n"
                        "InstallTitle1=B\r\nInstallFiles1=G.EXE\r\nInstallTitle2=C\r\n"
                        "InstallFiles2=G.EXE\r\n")},
        {"ModeBeforeTheVariantsOfSetupIni",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=1,A.DAT\r\n"),
         {A},
         {"--setup", "SETUP.INI", "--mode", "1"},
         {},
         0,
         Source::Package,
         InstalledSetup("InstallSelects=2\r\nInstallTitle0=A\r\nInstallFiles0=G.EXE\r\n"
                        "InstallTitle1=B\r\nInstallFiles1=G.EXE\r\n")},
        {"EveryVariantOfSetupIniServed",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=1,A.DAT\r\nUpdateFile01=0,A.DAT\r\n"
             "CopyFile00=1:MOVIE\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {},
         0,
         Source::Package,
         InstalledSetup("InstallSelects=2\r\nInstallTitle0=A\r\nInstallFiles0=G.EXE\r\n"
                        "InstallTitle1=B\r\nInstallFiles1=G.EXE\r\n")},
        // What the updater makes of a forward slash and of two digits before
        // a comma or a colon.
        {"ForwardSlashInTheMemberName",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=DATA/A.DAT\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile00: error: member \"DATA/A.DAT\" is not in the package: the "
                       "updater stops here with \"Can't Find File in Resource !!\" after writing "
                       "the entries before it"),
          InPackageIni("UpdateFile00: warning: \"DATA/A.DAT\" holds a forward slash: the updater "
                       "takes the member name after the last backslash only, so it looks for the "
                       "member \"DATA/A.DAT\"; write \"DATA\\A.DAT\""),
          InPackage("member \"A.DAT\": warning: no entry writes it")},
         1},
        {"ForwardSlashInAFolder",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=DATA/SUB\\A.DAT\r\n"
             "CopyFile00=1,1:MOVIE/OP.MPG\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile00: warning: \"DATA/SUB\\A.DAT\" holds a forward slash, where "
                       "the updater's paths use a backslash: write \"DATA\\SUB\\A.DAT\""),
          InPackageIni("CopyFile00: warning: \"MOVIE/OP.MPG\" holds a forward slash, where the "
                       "updater's paths use a backslash: write \"MOVIE\\OP.MPG\"")},
         0},
        {"TwoDigitsBeforeAComma",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=12,B.DAT\r\n"),
         {A, Member("12,B.DAT", "b", false)},
         {},
         {InPackageIni("UpdateFile01: warning: \"12,B.DAT\" starts with 12 and a comma, but a "
                       "variant prefix is one digit: the updater reads no prefix and takes the "
                       "whole value as the entry, for every install variant"),
          InPackageIni("RequiredDiskSpace: warning: 10 bytes is below the 11 bytes of members "
                       "for every install variant")},
         0},
        {"TwoDigitsBeforeAColon",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nCopyFile00=1:OP\r\n"
             "CopyFile01=2,10:MOVIE\r\n"),
         {A},
         {"--mode", "2"},
         {InPackageIni("CopyFile01: error: \"10:MOVIE\" names an alternate data stream (a ':' "
                       "inside a name): the updater refuses it and stops"),
          InPackageIni("CopyFile01: warning: \"10:MOVIE\" starts with 10 and a colon, but a disc "
                       "prefix is one digit (discs 1 to 9): the updater reads no disc prefix and "
                       "takes \"10:MOVIE\" as the path")},
         1},
        {"MemberNamesInQuotes",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=B .DAT\r\n"),
         {A, Member("B.DAT ", "b", false)},
         {},
         {InPackageIni("UpdateFile01: error: member \"B .DAT\" is not in the package: the "
                       "updater stops here with \"Can't Find File in Resource !!\" after writing "
                       "the entries before it"),
          InPackage("member \"B.DAT \": warning: no entry writes it")},
         1},
        {"UpdateIniAloneStillChecksPaths",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=\\WINDOWS\\A.DAT\r\n"),
         {},
         {},
         {InIni("UpdateFile00: error: \"\\WINDOWS\\A.DAT\" leaves the install folder: the "
                "updater refuses it and stops")},
         1,
         Source::UpdateIni},
    };
}

// Combines ToolTest's folder and runner with gtest's parameter, giving one test instance per entry
// of Cases().
class LintCaseTest : public ToolTest, public ::testing::WithParamInterface<LintCase> {};

// Writes the case's input, runs lint on it with the case's options, and requires stderr to be
// exactly the expected findings, stdout to be empty and the exit code to match.
TEST_P(LintCaseTest, ReportsExactlyTheFindings) {
    const LintCase& c = GetParam();
    std::vector<std::string> arguments = {"lint"};
    // A lone UPDATE.INI is written as it stands, and the case's members play no part.
    if (c.source == Source::UpdateIni) {
        WriteBytes(Path("UPDATE.INI"), Bytes(c.updateIni));
        arguments.push_back("UPDATE.INI");
    } else {
        std::vector<PackageMemberSource> members;
        // UPDATE.INI goes in first, ahead of the case's members. PackageWithoutIni leaves it out,
        // so the package holds only the case's members.
        if (c.source == Source::Package) {
            members.push_back(Member("UPDATE.INI", c.updateIni, true));
        }
        members.insert(members.end(), c.members.begin(), c.members.end());
        // The run names pkg.fa2, the name the InPackage and InPackageIni prefixes expect.
        SavePackage(WritePackage(members, false));
        arguments.push_back("pkg.fa2");
    }
    // SETUP.INI is only written here. Lint reads it when the case's options hold --setup
    // SETUP.INI, as every case with setupIni does.
    if (!c.setupIni.empty()) {
        WriteBytes(Path("SETUP.INI"), Bytes(c.setupIni));
    }
    // Options follow the input, as in lint pkg.fa2 --mode 1.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());

    const ToolResult result = Run(arguments);
    // Ending every finding with a newline makes the comparison exact: a missing, extra or
    // reordered line fails, and an empty list expects an empty stderr.
    std::string expected;
    for (const std::string& line : c.findings) {
        expected += line;
        expected += '\n';
    }
    EXPECT_EQ(result.err, expected);
    // Findings go only to stderr, so stdout must stay empty in every case.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, c.exitCode);
}

// The name generator takes each case's name, so a failing instance shows as
// Lint/LintCaseTest.ReportsExactlyTheFindings/Clean and so on.
INSTANTIATE_TEST_SUITE_P(Lint, LintCaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

using LintTest = ToolTest;

// The demo package and the demo game's SETUP.INI, for each install variant
// the demo game has and for all at once.
TEST_F(LintTest, DemoPackageIsClean) {
    // The runs cover no SETUP.INI, the game's SETUP.INI with all its variants at once, and each of
    // --mode 0 and --mode 1 alone.
    const std::string setup = std::string(DEMO_GAME_FOLDER) + "/SETUP.INI";
    const std::vector<std::vector<std::string>> runs = {
        {"lint", DEMO_PACKAGE},
        {"lint", DEMO_PACKAGE, "--setup", setup},
        {"lint", DEMO_PACKAGE, "--setup", setup, "--mode", "0"},
        {"lint", DEMO_PACKAGE, "--setup", setup, "--mode", "1"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        const ToolResult result = Run(arguments);
        // PrintToString labels which of the four runs failed.
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.err, "") << ::testing::PrintToString(arguments);
    }
}

// --strict fails on a warning; without it a warning alone passes. The demo
// package, which has no finding, passes both ways.
TEST_F(LintTest, StrictFailsOnWarnings) {
    // The file has all four [SETUP] keys and one entry but no RequiredDiskSpace, so the finding
    // this test looks for is a warning, not an error.
    WriteBytes(Path("UPDATE.INI"),
               Bytes("[SETUP]\r\nCompanyName=C\r\nGameTitle=T\r\nGameClass=W\r\nGameDir=D\r\n"
                     "[UPDATE]\r\nUpdateFile00=A.DAT\r\n"));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // For the loose file, exit 0 without --strict and 1 with it is all the warning changes. The
    // demo package has no finding, so --strict leaves it at 0.
    const Case cases[] = {
        {{"lint", "UPDATE.INI"}, 0},
        {{"lint", "UPDATE.INI", "--strict"}, 1},
        {{"lint", DEMO_PACKAGE, "--strict"}, 0},
    };
    // The same folder state is used for every run, so only the arguments explain a difference in
    // exit code.
    for (const Case& c : cases) {
        const ToolResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments);
        // The same findings either way: RequiredDiskSpace is missing.
        EXPECT_EQ(result.err.find("RequiredDiskSpace: warning: missing") != std::string::npos,
                  c.arguments[1] == "UPDATE.INI")
            << result.err;
    }
}

// A folder whose files cannot all be members: each is an error, and the
// rest is checked as the package fa2 build would make without them.
TEST_F(LintTest, AFolderNamesItsFilesThatCannotBeMembersAndChecksTheRest) {
    // Every file goes under update. The elsewhere folder sits beside it as the symbolic link's
    // target.
    const std::filesystem::path folder = Path("update");
    std::filesystem::create_directories(folder / "DIR");
    std::filesystem::create_directories(Path("elsewhere"));
    // SUB is a symbolic link to a folder outside update, and it appears among the refused names.
    std::filesystem::create_directory_symlink("../elsewhere", folder / "SUB");
    // This UPDATE.INI lacks GameDir and names a:b.dat. These are the two findings expected after
    // the refused files.
    WriteBytes(folder / "UPDATE.INI",
               Bytes("[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameClass=C\r\n[UPDATE]\r\n"
                     "RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=a:b.dat\r\n"));
    // A.DAT is the only file left out of the refused list. a.dat differs from it only in case.
    // ABCDEFGHIJKLMNO.DAT has 19 bytes where a member name has at most 14. bad\xFF.dat holds a
    // byte that is not UTF-8. Two names hold a colon, one of them inside DIR.
    for (const char* name :
         {"A.DAT", "a.dat", "a:b.dat", "ABCDEFGHIJKLMNO.DAT", "bad\xFF.dat", "DIR/x:y.dat"}) {
        WriteBytes(folder / name, Bytes("0123456789"));
    }
    const ToolResult result = Run({"lint", "update"});
    // The refused files are errors, so the run exits 1 even though the rest is still checked.
    EXPECT_EQ(result.exitCode, 1);
    // The names in byte order, shown as UTF-8 with other bytes escaped.
    const std::vector<std::string> refused = {
        "ABCDEFGHIJKLMNO.DAT", "DIR/x:y.dat", "SUB", "a.dat", "a:b.dat", "bad\\xFF.dat"};
    // stderr is read a line at a time: first the refused names, then whatever follows them.
    std::istringstream lines(result.err);
    std::string line;
    // Only each line's start and end are compared, so the reason in the middle can change without
    // failing this test. In byte order, uppercase A, D and S sort before lowercase a, and a.dat
    // sorts before a:b.dat because '.' (0x2E) is below ':' (0x3A).
    for (const std::string& name : refused) {
        ASSERT_TRUE(std::getline(lines, line)) << result.err;
        const std::string start = "fa2: update: file \"" + name + "\": error: ";
        const std::string end = ": fa2 build refuses the folder; fa2 lint checks the rest";
        // rfind with position 0 is a prefix test: it can only match at the start of the line.
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        // Checking the length first keeps line.size() - end.size() from wrapping around on a
        // shorter line; the ASSERT stops the test there instead.
        ASSERT_GE(line.size(), end.size()) << line;
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    }
    std::string rest;
    // Everything after the refused names is collected, so the two findings below must be all that
    // remains.
    for (std::string more; std::getline(lines, more);) {
        rest += more + "\n";
    }
    // A.DAT satisfies UpdateFile00, so the rest holds only the missing GameDir and the drive in
    // a:b.dat.
    EXPECT_EQ(rest,
              "fa2: update(UPDATE.INI): GameDir: error: missing or empty in [SETUP]: the "
              "updater stops at start-up\n"
              "fa2: update(UPDATE.INI): UpdateFile01: error: \"a:b.dat\" names a drive and leaves "
              "the install folder: the updater refuses it and stops\n");

    // fa2 build still refuses the folder.
    EXPECT_EQ(Run({"build", "out.exe", "update", "--stub", "none.exe"}).exitCode, 1);
    // The failed build must leave no out.exe behind.
    EXPECT_FALSE(std::filesystem::exists(Path("out.exe")));
}

// A folder's size is judged without reading its files: by the most its
// package can take, each file stored as it is (sparse files here, which
// cost no disk).
TEST_F(LintTest, AFoldersSizeIsJudgedByWhatItsPackageCanTake) {
    const std::filesystem::path folder = Path("update");
    std::filesystem::create_directories(folder);
    // RequiredDiskSpace=2000000000 stays above every total used here: 1100 MiB (1153433600 bytes),
    // then 1900 MiB (1992294400 bytes). So the members never exceed it, and the size finding is
    // the one at issue.
    WriteBytes(folder / "UPDATE.INI",
               Bytes("[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameClass=C\r\nGameDir=D\r\n"
                     "[UPDATE]\r\nRequiredDiskSpace=2000000000\r\nUpdateFile00=MOVIE.PAK\r\n"
                     "UpdateFile01=SCRIPT.DAT\r\n"));
    WriteBytes(folder / "MOVIE.PAK", {});
    WriteBytes(folder / "SCRIPT.DAT", {});
    // 700u << 20 is 700 × 1048576 = 734003200 bytes, the decoded size the warning quotes for
    // MOVIE.PAK. SCRIPT.DAT adds 400 MiB, which is 419430400 bytes.
    std::filesystem::resize_file(folder / "MOVIE.PAK", 700u << 20);
    std::filesystem::resize_file(folder / "SCRIPT.DAT", 400u << 20);
    ToolResult result = Run({"lint", "update"});
    // The size finding is only a warning, so the exit code stays 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("fa2: update: size: warning: the program holds up to "),
              std::string::npos)
        << result.err;
    // The quoted text names the largest member and its decoded size, and says the figure counts
    // the files as they are.
    EXPECT_NE(result.err.find("and the largest compressed member, MOVIE.PAK, decoded (734003200 "
                              "bytes) (the files as they are; compressing them can make the "
                              "package smaller), above the safe"),
              std::string::npos)
        << result.err;

    // Beyond the largest size by the bound, still a warning: the package
    // build makes may be smaller, and build judges that one.
    std::filesystem::resize_file(folder / "SCRIPT.DAT", 1200u << 20);
    // 1200u << 20 is 1258291200 bytes, still within an unsigned 32-bit value. Even with the larger
    // total the finding stays a warning, and the exit code stays 0.
    result = Run({"lint", "update"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("fa2: update: size: warning: the program holds up to "),
              std::string::npos)
        << result.err;

    // At 100 MiB each (104857600 bytes) no size finding appears at all, so the warning follows the
    // sizes and not the folder's presence.
    std::filesystem::resize_file(folder / "MOVIE.PAK", 100u << 20);
    std::filesystem::resize_file(folder / "SCRIPT.DAT", 100u << 20);
    result = Run({"lint", "update"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("size:"), std::string::npos) << result.err;
}

// fa2 build runs lint's checks on the package it is about to write: an
// UPDATE.INI in another encoding stops it, unless --allow-lint-errors.
TEST_F(LintTest, BuildStopsAtAnEncodingUnlessAllowed) {
    // The stub carries ProgramResources. The allowed build succeeds with this same stub, so the
    // refused build's exit 1 comes from the lint finding.
    petest::TestImageOptions stub;
    stub.resources = petest::ProgramResources();
    WriteBytes(Path("stub.exe"), petest::BuildTestImage(stub));
    const std::vector<std::pair<std::string, std::string>> encodings = {
        {"UTF-8", Utf8Ini()},
        {"UTF-16 (little-endian, with a byte order mark)", Utf16(Utf8Ini(), true, true)},
    };
    // Each encoding starts from a fresh update folder; remove_all clears the files the previous
    // iteration wrote.
    for (const auto& [name, bytes] : encodings) {
        std::filesystem::remove_all(Path("update"));
        std::filesystem::create_directories(Path("update"));
        WriteBytes(Path("update") / "UPDATE.INI", Bytes(bytes));
        WriteBytes(Path("update") / "A.DAT", Bytes("0123456789"));
        // Only the start of the finding is fixed here; its full wording is covered by the
        // Utf8WithoutMark and Utf16LittleEndianWithMark cases.
        const std::string finding =
            "fa2: update(UPDATE.INI): encoding: error: the file is " + name + ", not Shift-JIS";

        const ToolResult refused = Run({"build", "out.exe", "update", "--stub", "stub.exe"});
        EXPECT_EQ(refused.exitCode, 1) << name;
        // The encoding error must be the first thing on stderr, before anything else build prints.
        EXPECT_EQ(refused.err.rfind(finding, 0), 0u) << name << "\n" << refused.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.exe"))) << name;

        const ToolResult allowed =
            Run({"build", "out.exe", "update", "--stub", "stub.exe", "--allow-lint-errors"});
        EXPECT_EQ(allowed.exitCode, 0) << name << "\n" << allowed.err;
        // With --allow-lint-errors the build finishes, but it still reports the lint error, naming
        // out.exe and the input it came from.
        EXPECT_NE(allowed.err.find("fa2: out.exe: built despite a lint error: update(UPDATE.INI): "
                                   "encoding: the file is " +
                                   name),
                  std::string::npos)
            << name << "\n"
            << allowed.err;
        // Removing out.exe lets the next iteration's check that a refused build writes nothing
        // start from an empty slot.
        std::filesystem::remove(Path("out.exe"));
    }
}

// Runs lint twice on a package whose UPDATE.INI puts [UPDATE] before [SETUP] and writes keys out
// of number order, and expects the same full stderr both times. The order is: the encoding error,
// missing [SETUP] keys, SETUP.INI, entry errors, never-read keys, misspellings, RequiredDiskSpace,
// OverwriteOnly, then the members. CompanyName is the ninth line of the text, after seven [UPDATE]
// lines and the [SETUP] header.
TEST_F(LintTest, FindingsComeInTheSameOrderEveryRun) {
    // Findings of most groups, from keys written in another order.
    const std::string ini =
        Utf8(u8"[UPDATE]\r\nOverwriteOnly=on\r\nUpdateFlie05=N\r\nCopyFile3=N\r\n"
             u8"UpdateFile00=GONE.DAT\r\nUpdateFile02=A.DAT\r\nCopyFile00=x:M\r\n"
             u8"[SETUP]\r\nCompanyName=館\r\n");
    // A UTF-8 file without a mark still has its keys checked, so the later findings appear.
    // Neither A nor B is written, because UpdateFile00 names GONE.DAT and UpdateFile02 is never
    // read.
    SavePackage(WritePackage({Member("UPDATE.INI", ini, true), A, B}, false));
    // InstallSelects=4 draws the same SETUP.INI error as the SetupIniRefused case.
    WriteBytes(Path("SETUP.INI"), Bytes(InstalledSetup("InstallSelects=4\r\n")));
    const ToolResult first = Run({"lint", "pkg.fa2", "--setup", "SETUP.INI"});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(
        first.err,
        InPackageIni(Utf8(
            u8"encoding: error: the file is UTF-8, not Shift-JIS (code page 932): "
            u8"the updater reads its bytes as Shift-JIS, so line 9, \"CompanyName=館\", reads as "
            u8"\"CompanyName=鬢ｨ\"; save it as Shift-JIS (code page 932)\n")) +
            InPackageIni("GameTitle: error: missing or empty in [SETUP]: the updater stops at "
                         "start-up\n") +
            InPackageIni("GameClass: error: missing or empty in [SETUP]: the updater stops "
                         "at start-up\n") +
            InPackageIni("GameDir: error: missing or empty in [SETUP]: the updater stops at "
                         "start-up\n") +
            InSetup(Utf8(u8"InstallSelects: error: the updater stops at start-up with "
                         u8"\"SETUP.INI : InstallSelect オーバー\"\n")) +
            InPackageIni("UpdateFile00: error: member \"GONE.DAT\" is not in the package: the "
                         "updater stops here with \"Can't Find File in Resource !!\" "
                         "after writing the entries before it\n") +
            InPackageIni("CopyFile00: error: \"x:M\" has a disc prefix that is not a "
                         "digit: the updater refuses it and stops\n") +
            InPackageIni("UpdateFile02: error: never read: UpdateFile01 is missing or "
                         "empty, and the updater stops reading the list there\n") +
            InPackageIni("CopyFile3: error: never read: the updater reads the key "
                         "CopyFile03\n") +
            InPackageIni("UpdateFlie05: warning: not a key that the updater reads in [UPDATE]: "
                         "did you mean UpdateFile05?\n") +
            InPackageIni("RequiredDiskSpace: warning: missing: the updater checks no "
                         "free space before it writes\n") +
            InPackageIni("OverwriteOnly: warning: \"on\" is not a number: the updater reads it "
                         "as 0, so OverwriteOnly is off and every update entry is written\n") +
            InPackage("member \"A.DAT\": warning: no entry writes it\n") +
            InPackage("member \"B.DAT\": warning: no entry writes it\n"));
    // The second run must print byte-for-byte what the first did.
    EXPECT_EQ(Run({"lint", "pkg.fa2", "--setup", "SETUP.INI"}).err, first.err);
}

TEST_F(LintTest, InputsItCannotReadAndUsage) {
    // A std::string given an explicit length keeps all 8 bytes, NULs included; the pointer-only
    // constructor would stop at the first NUL and give 3 bytes.
    WriteBytes(Path("bad.fa2"), Bytes(std::string("FA2\0\0\0\0\0", 8)));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
    // Exit 1 means an input could not be read, and its exact message is compared. Exit 2 is a
    // usage error, for which only a non-empty stderr is required. The third case shows that the
    // unreadable package is reported even though none.ini is missing too.
    const std::vector<Case> cases = {
        {{"lint", "nowhere.ini"}, 1, "fa2: nowhere.ini: cannot open: No such file or directory\n"},
        {{"lint", "bad.fa2"},
         1,
         "fa2: bad.fa2: too short for an FA2 header (8 bytes): the updater stops at start-up "
         "with \"RESOURCE READ ERROR\"\n"},
        {{"lint", "bad.fa2", "--setup", "none.ini"},
         1,
         "fa2: bad.fa2: too short for an FA2 header (8 bytes): the updater stops at start-up "
         "with \"RESOURCE READ ERROR\"\n"},
        {{"lint"}, 2, ""},
        {{"lint", "a.ini", "b.ini"}, 2, ""},
        {{"lint", "a.ini", "--mode", "one"}, 2, ""},
    };
    for (const Case& c : cases) {
        const ToolResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments);
        // Usage text is not pinned down, only that something is printed.
        if (c.exitCode == 1) {
            EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.arguments);
        } else {
            EXPECT_NE(result.err, "") << ::testing::PrintToString(c.arguments);
        }
    }
    // The loose UPDATE.INI lacks RequiredDiskSpace, yet the expected stderr is the cannot-open
    // line alone. So a --setup file that cannot be opened ends the run before any finding.
    WriteBytes(Path("UPDATE.INI"), Bytes(Ini("UpdateFile00=A.DAT\r\n")));
    const ToolResult noSetup = Run({"lint", "UPDATE.INI", "--setup", "none.ini"});
    EXPECT_EQ(noSetup.exitCode, 1);
    EXPECT_EQ(noSetup.err, "fa2: none.ini: cannot open: No such file or directory\n");

    // --help writes to stdout and exits 0. The text must show the FILE: KEY: error: PROBLEM form
    // that every finding line follows.
    const ToolResult help = Run({"lint", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("fa2: FILE: KEY: error: PROBLEM"), std::string::npos) << help.out;
}

} // namespace
} // namespace fa2test
