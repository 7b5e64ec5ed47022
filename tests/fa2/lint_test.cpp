// fa2 lint, run as a user runs it: one case per kind of mistake, on an
// UPDATE.INI and a package written here, and the demo package.
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace fa2test {
namespace {

const std::string Identity = "[SETUP]\r\n"
                             "CompanyName=H\r\n"
                             "GameTitle=T\r\n"
                             "GameClass=C\r\n"
                             "GameDir=D\r\n";

// An UPDATE.INI of the identity above and these [UPDATE] lines.
std::string Ini(const std::string& update) {
    std::string text = Identity;
    text += "[UPDATE]\r\n";
    text += update;
    return text;
}

// An installed SETUP.INI that the updater accepts, with a probe for disc 1
// only, and the extra lines.
std::string Setup(const std::string& extra) {
    std::string text = "[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameDir=D\r\nGameExe=G.EXE\r\n"
                       "UninstExe=U.EXE\r\nSetupBmp=S.BMP\r\nShortcuts=0\r\n"
                       "DiskCheckFile1=DISC1.ID\r\n";
    text += extra;
    return text;
}

const PackageMemberSource A = Member("A.DAT", std::string(10, 'a'), true);
const PackageMemberSource B = Member("B.DAT", std::string(50, 'b'), false);

enum class Source { Package, PackageWithoutIni, UpdateIni };

struct LintCase {
    const char* name;
    std::string updateIni; // code page 932
    std::vector<PackageMemberSource> members;
    std::vector<std::string> options;
    std::vector<std::string> findings; // the lines on stderr
    int exitCode;
    Source source = Source::Package;
    std::string setupIni = {}; // written as SETUP.INI and given with --setup when not empty
};

void PrintTo(const LintCase& c, std::ostream* out) {
    *out << c.name;
}

// The finding line for the UPDATE.INI in pkg.fa2, for pkg.fa2 itself, for a
// lone UPDATE.INI and for SETUP.INI.
std::string InPackageIni(const std::string& rest) {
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

// Sixteen entries UpdateFile00 to UpdateFile15, all naming A.DAT.
std::string FullUpdateList() {
    std::string lines;
    for (int n = 0; n < 16; ++n) {
        lines += "UpdateFile";
        lines += n < 10 ? "0" : "";
        lines += std::to_string(n);
        lines += "=A.DAT\r\n";
    }
    return lines;
}

std::vector<LintCase> Cases() {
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
          InPackage("member B.DAT: warning: no entry writes it")},
         1},
        {"EntryPastTheSixteenRead",
         Ini(FullUpdateList() + "RequiredDiskSpace=200\r\nUpdateFile16=B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("UpdateFile16: error: never read: the updater reads the list up to "
                       "UpdateFile15 only"),
          InPackage("member B.DAT: warning: no entry writes it")},
         1},
        {"KeyWithoutLeadingZero",
         Ini("RequiredDiskSpace=60\r\nUpdateFile00=A.DAT\r\nUpdateFile1=B.DAT\r\n"),
         {A, B},
         {},
         {InPackageIni("UpdateFile1: error: never read: the updater reads the key UpdateFile01"),
          InPackage("member B.DAT: warning: no entry writes it")},
         1},
        {"MemberNotInPackage",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\nUpdateFile01=VOICE2.PAK\r\n"),
         {A},
         {},
         {InPackageIni("UpdateFile01: error: member VOICE2.PAK is not in the package: the "
                       "updater stops here with \"Can't Find File in Resource !!\" after "
                       "writing the entries before it")},
         1},
        {"UnusedAndShadowedMembers",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"),
         {A, B, Member("a.dat", "second", false)},
         {},
         {InPackage("member B.DAT: warning: no entry writes it"),
          InPackage("member a.dat: warning: never written: the member before it with the same "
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
         {InPackageIni("RequiredDiskSpace: warning: 0 or no number: the updater checks no free "
                       "space before it writes (10 bytes of members for every install variant)")},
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
         {InPackageIni("UpdateFile02: error: member GONE.DAT is not in the package: the "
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
          InPackage("member A.DAT: warning: no entry writes it")},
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
         Setup("InstallSelects=0\r\n")},
        {"SetupIniRefused",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InSetup(Utf8(u8"InstallSelects: error: the updater stops at start-up with "
                       u8"\"SETUP.INI : InstallSelect オーバー\""))},
         1,
         Source::Package,
         Setup("InstallSelects=4\r\n")},
        {"SetupIniKeyMissing",
         Ini("RequiredDiskSpace=10\r\nUpdateFile00=A.DAT\r\n"),
         {A},
         {"--setup", "SETUP.INI"},
         {InSetup("InstallTitle0: error: missing or empty: the updater stops at start-up "
                  "without a message")},
         1,
         Source::Package,
         Setup("InstallSelects=1\r\nInstallFiles0=G.EXE\r\n")},
        {"PackageWithoutUpdateIni",
         "",
         {A},
         {},
         {InPackage("member UPDATE.INI: error: not in the package: the updater stops at "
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

class LintCaseTest : public ToolTest, public ::testing::WithParamInterface<LintCase> {};

TEST_P(LintCaseTest, ReportsExactlyTheFindings) {
    const LintCase& c = GetParam();
    std::vector<std::string> arguments = {"lint"};
    if (c.source == Source::UpdateIni) {
        WriteBytes(Path("UPDATE.INI"), Bytes(c.updateIni));
        arguments.push_back("UPDATE.INI");
    } else {
        std::vector<PackageMemberSource> members;
        if (c.source == Source::Package) {
            members.push_back(Member("UPDATE.INI", c.updateIni, true));
        }
        members.insert(members.end(), c.members.begin(), c.members.end());
        SavePackage(WritePackage(members, false));
        arguments.push_back("pkg.fa2");
    }
    if (!c.setupIni.empty()) {
        WriteBytes(Path("SETUP.INI"), Bytes(c.setupIni));
    }
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());

    const ToolResult result = Run(arguments);
    std::string expected;
    for (const std::string& line : c.findings) {
        expected += line;
        expected += '\n';
    }
    EXPECT_EQ(result.err, expected);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Lint, LintCaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

using LintTest = ToolTest;

// The demo package and the demo game's SETUP.INI, for each install variant
// the demo game has and for all at once.
TEST_F(LintTest, DemoPackageIsClean) {
    const std::string setup = std::string(DEMO_GAME_FOLDER) + "/SETUP.INI";
    const std::vector<std::vector<std::string>> runs = {
        {"lint", DEMO_PACKAGE},
        {"lint", DEMO_PACKAGE, "--setup", setup},
        {"lint", DEMO_PACKAGE, "--setup", setup, "--mode", "0"},
        {"lint", DEMO_PACKAGE, "--setup", setup, "--mode", "1"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.err, "") << ::testing::PrintToString(arguments);
    }
}

TEST_F(LintTest, FindingsComeInTheSameOrderEveryRun) {
    const std::string ini =
        "[SETUP]\r\nCompanyName=H\r\n[UPDATE]\r\nUpdateFile00=GONE.DAT\r\nUpdateFile02=A.DAT\r\n"
        "CopyFile00=x:M\r\nCopyFile3=N\r\n";
    SavePackage(WritePackage({Member("UPDATE.INI", ini, true), A, B}, false));
    const ToolResult first = Run({"lint", "pkg.fa2"});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(first.err,
              InPackageIni("GameTitle: error: missing or empty in [SETUP]: the updater stops at "
                           "start-up\n") +
                  InPackageIni("GameClass: error: missing or empty in [SETUP]: the updater stops "
                               "at start-up\n") +
                  InPackageIni("GameDir: error: missing or empty in [SETUP]: the updater stops at "
                               "start-up\n") +
                  InPackageIni("UpdateFile00: error: member GONE.DAT is not in the package: the "
                               "updater stops here with \"Can't Find File in Resource !!\" "
                               "after writing the entries before it\n") +
                  InPackageIni("CopyFile00: error: \"x:M\" has a disc prefix that is not a "
                               "digit: the updater refuses it and stops\n") +
                  InPackageIni("UpdateFile02: error: never read: UpdateFile01 is missing or "
                               "empty, and the updater stops reading the list there\n") +
                  InPackageIni("CopyFile3: error: never read: the updater reads the key "
                               "CopyFile03\n") +
                  InPackageIni("RequiredDiskSpace: warning: missing: the updater checks no "
                               "free space before it writes\n") +
                  InPackage("member A.DAT: warning: no entry writes it\n") +
                  InPackage("member B.DAT: warning: no entry writes it\n"));
    EXPECT_EQ(Run({"lint", "pkg.fa2"}).err, first.err);
}

TEST_F(LintTest, InputsItCannotReadAndUsage) {
    WriteBytes(Path("bad.fa2"), Bytes(std::string("FA2\0\0\0\0\0", 8)));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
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
        if (c.exitCode == 1) {
            EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.arguments);
        } else {
            EXPECT_NE(result.err, "") << ::testing::PrintToString(c.arguments);
        }
    }
    WriteBytes(Path("UPDATE.INI"), Bytes(Ini("UpdateFile00=A.DAT\r\n")));
    const ToolResult noSetup = Run({"lint", "UPDATE.INI", "--setup", "none.ini"});
    EXPECT_EQ(noSetup.exitCode, 1);
    EXPECT_EQ(noSetup.err, "fa2: none.ini: cannot open: No such file or directory\n");

    const ToolResult help = Run({"lint", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("fa2: FILE: KEY: error: PROBLEM"), std::string::npos) << help.out;
}

} // namespace
} // namespace fa2test
