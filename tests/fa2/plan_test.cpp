// fa2 plan, run as a user runs it, on packages and update descriptions made
// in a scratch folder and on the demo package.
#include "archive/package_writer.h"
#include "platform/cp932.h"
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Converts code page 932 text to UTF-8 through cp932::ToUtf8 and dereferences the result without a
// check, so it is only for text known to convert. Expected output that holds Japanese goes through
// it because the literals in this file are code page 932 bytes.
std::string Utf8(const std::string& cp932Text) {
    return *cp932::ToUtf8(cp932Text);
}

// Each test gets a new, empty temporary folder that the constructor makes and the destructor
// deletes. Write puts the inputs there, and Plan runs fa2 against it, so no test sees files from
// another.
class PlanTest : public ::testing::Test {
  protected:
    PlanTest() {
        // mkdtemp replaces the six X's in the buffer of pattern and returns that buffer, so root_
        // names the folder it just created.
        std::string pattern = (fs::temp_directory_path() / "fa2-plan-test-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    // Deletes the folder and everything the test or the tool wrote into it.
    ~PlanTest() override { fs::remove_all(root_); }

    fs::path Path(const std::string& relative) const { return root_ / relative; }

    // Parent folders are made first so nested paths such as "game/SCENE.PAK" can be written.
    // Binary mode keeps CRLF line ends and code page 932 bytes exactly as given.
    void Write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories(Path(relative).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << bytes;
    }

    // The list is taken by value, so prepending the "plan" subcommand leaves the caller's list
    // unchanged. root_ is passed to RunFa2 along with the arguments.
    fa2test::ToolResult Plan(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "plan");
        return fa2test::RunFa2(arguments, root_);
    }

    // A package of UPDATE.INI (code page 932 text) and the named members.
    std::string WritePackageFile(const std::string& updateIni,
                                 const std::vector<std::string>& names) const {
        // UPDATE.INI is always the first member and holds the given text byte for byte. Each named
        // member holds the single byte 'x', so only its presence matters to plan.
        std::vector<PackageMemberSource> members = {
            {"UPDATE.INI", std::vector<uint8_t>(updateIni.begin(), updateIni.end()), {}, true}};
        for (const std::string& name : names) {
            members.push_back({name, {'x'}, {}, false});
        }
        const std::vector<uint8_t> bytes = WritePackage(members, false);
        // The package is always written as UPDATE.FA2 in the test folder, so a second call
        // replaces the first. The returned full path is what Plan is given.
        Write("UPDATE.FA2", std::string(bytes.begin(), bytes.end()));
        return Path("UPDATE.FA2").string();
    }

  private:
    fs::path root_;
};

// The [SETUP] keys that the tests put in front of an [UPDATE] section. All four keys are needed:
// the test that leaves out GameClass shows the program stops before it reads any entry.
const std::string SetupSection = "[SETUP]\r\n"
                                 "CompanyName=Hoshizora Soft\r\n"
                                 "GameTitle=星空の約束\r\n"
                                 "GameClass=HOSHIZORA_MAIN\r\n"
                                 "GameDir=STARLIGHT\r\n";

// DEMO_PACKAGE and DEMO_GAME_FOLDER come from the build. Here the whole report is compared, from
// the [SETUP] fields to the verdict, with exit code 0 and nothing on stderr.
TEST_F(PlanTest, DemoPackageForTheInstalledDemoGame) {
    const fa2test::ToolResult result =
        Plan({DEMO_PACKAGE, "--mode", "1", "--install-dir", DEMO_GAME_FOLDER});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              Utf8("CompanyName: Hoshizora Soft\n"
                   "GameTitle: 星空の約束\n"
                   "GameClass: HOSHIZORA_MAIN\n"
                   "GameDir: STARLIGHT\n"
                   "GameTitleA: (none)\n"
                   "InstallVersion: 1.01\n"
                   "Registry key: HKEY_CURRENT_USER\\Software\\Hoshizora Soft\\STARLIGHT\n"
                   "InstMode: 1\n"
                   "Installed title: 星空の約束\n"
                   "Installed class: HOSHIZORA_MAIN\n"
                   "RequiredDiskSpace: 4096 bytes\n"
                   "OverwriteOnly: off\n"
                   "UpdateFile00: SETUP.INI -> install folder\\SETUP.INI, member "
                   "SETUP.INI (in the package), destination exists\n"
                   "UpdateFile01: GameCfg.ini -> install folder\\GameCfg.ini, member "
                   "GameCfg.ini (in the package), destination exists\n"
                   "UpdateFile02: SCENE.PAK -> install folder\\SCENE.PAK, member "
                   "SCENE.PAK (in the package), destination exists\n"
                   "UpdateFile03: VOICE.PAK -> install folder\\VOICE.PAK, member "
                   "VOICE.PAK (in the package), destination exists\n"
                   "Verdict: the update goes through\n"));
}

// Mode 1 skips the entries marked "2," and "3,", and keeps "1,". The "1,0:" entry copies from the
// drive of the latest disc found. DiskCheckFile2 in SETUP.INI is the probe shown for disc 2.
// RequiredDiskSpace=-1 comes out as 4294967295, which is -1 read as an unsigned 32-bit value (2^32
// − 1). No package is given, so members show as not checked. Exit code 1 comes from the refused
// ..\EVIL.TXT.
TEST_F(PlanTest, UpdateIniWithVariantsDiscsAndRefusedEntries) {
    Write("SETUP.INI", "[SETUP]\r\nCompanyName=H\r\nGameTitle=星空の約束\r\nGameDir=S\r\n"
                       "GameExe=A.EXE\r\nUninstExe=U.EXE\r\nSetupBmp=S.BMP\r\nInstallSelects=0\r\n"
                       "Shortcuts=0\r\nDiskCheckFile2=DISC2.ID\r\n");
    Write("UPDATE.INI", SetupSection + "[UPDATE]\r\n"
                                       "RequiredDiskSpace=-1\r\n"
                                       "OverwriteOnly=1\r\n"
                                       "UpdateFile00=2,SCENE.PAK\r\n"
                                       "UpdateFile01=1,DATA\\表.PAK\r\n"
                                       "UpdateFile02=..\\EVIL.TXT\r\n"
                                       "CopyFile00=2:MOVIE\r\n"
                                       "CopyFile01=1,0:EXTRA.TXT\r\n"
                                       "CopyFile02=3,2:VOICE\r\n"
                                       "CopyFile03=x:BAD\r\n");
    const fa2test::ToolResult result =
        Plan({Path("UPDATE.INI").string(), "--mode", "1", "--setup", Path("SETUP.INI").string()});
    ASSERT_EQ(result.exitCode, 1) << result.err;
    // Only the report from RequiredDiskSpace on is compared. If that key were absent, find would
    // return npos and substr would throw, failing the test.
    const std::string entries = result.out.substr(result.out.find("RequiredDiskSpace"));
    EXPECT_EQ(entries,
              Utf8("RequiredDiskSpace: 4294967295 bytes\n"
                   "OverwriteOnly: on\n"
                   "UpdateFile00: passed over: for install variant 2\n"
                   "UpdateFile01: DATA\\表.PAK -> install folder\\DATA\\表.PAK, member 表.PAK "
                   "(not checked: no package)\n"
                   "UpdateFile02: ..\\EVIL.TXT -> install folder\\..\\EVIL.TXT, REFUSED: leaves "
                   "the install folder\n"
                   "CopyFile00: disc 2 (probe DISC2.ID): MOVIE -> install folder\\MOVIE, or into "
                   "the install folder when a folder\n"
                   "CopyFile01: from the drive of the latest disc found: EXTRA.TXT -> install "
                   "folder\\EXTRA.TXT, or into the install folder when a folder\n"
                   "CopyFile02: passed over: for install variant 3\n"
                   "CopyFile03: x:BAD, REFUSED: has a disc prefix that is not a digit\n"
                   "Verdict: the updater stops at UpdateFile02 before writing anything: "
                   "\"..\\EVIL.TXT\" leaves the install folder (message "
                   "\"ファイルの書き込みに失敗しました\")\n"));
}

TEST_F(PlanTest, EntriesThatWouldNotReachTheFileTheyNameAreRefused) {
    Write("UPDATE.INI", SetupSection +
                            "[UPDATE]\r\n"
                            "UpdateFile00=SCENE.PAK\r\n"
                            "UpdateFile01=DATA\\CONFIG.SYS\r\n"
                            "UpdateFile02=DATA\\lpt1.dat\r\n"
                            "UpdateFile03=SCENE.PAK.\r\n"
                            "UpdateFile04=" +
                            std::string(255, 'X') + "\r\nUpdateFile05=" + std::string(256, 'X') +
                            "\r\n"
                            "CopyFile00=1:MOVIE\r\n"
                            "CopyFile01=1:MOVIE:EVIL\r\n");
    const fa2test::ToolResult result = Plan({Path("UPDATE.INI").string(), "--mode", "1"});
    ASSERT_EQ(result.exitCode, 1) << result.err;
    // The verdict names UpdateFile02, the first refused entry, although UpdateFile03, UpdateFile05
    // and CopyFile01 are refused too. The expected text is mostly ASCII, so only the message goes
    // through Utf8.
    const std::string entries = result.out.substr(result.out.find("UpdateFile00"));
    // The install folder is C:\, which leaves 255 bytes for a path.
    EXPECT_EQ(entries,
              "UpdateFile00: SCENE.PAK -> install folder\\SCENE.PAK, member SCENE.PAK (not "
              "checked: no package)\n"
              "UpdateFile01: DATA\\CONFIG.SYS -> install folder\\DATA\\CONFIG.SYS, member "
              "CONFIG.SYS (not checked: no package)\n"
              "UpdateFile02: DATA\\lpt1.dat -> install folder\\DATA\\lpt1.dat, REFUSED: names "
              "a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension), not a "
              "file\n"
              "UpdateFile03: SCENE.PAK. -> install folder\\SCENE.PAK., REFUSED: has a part that "
              "ends in a dot or a blank, which Windows drops, so another file would be "
              "written\n"
              "UpdateFile04: " +
                  std::string(255, 'X') + " -> install folder\\" + std::string(255, 'X') +
                  ", member " + std::string(255, 'X') +
                  " (not checked: no package)\n"
                  "UpdateFile05: " +
                  std::string(256, 'X') + " -> install folder\\" + std::string(256, 'X') +
                  ", REFUSED: is too long: joined to the install folder it leaves no 260-byte "
                  "path with room for a temporary file beside it\n"
                  "CopyFile00: disc 1: MOVIE -> install folder\\MOVIE, or into the install "
                  "folder when a folder\n"
                  "CopyFile01: MOVIE:EVIL, REFUSED: names an alternate data stream (a ':' "
                  "inside a name)\n"
                  "Verdict: the updater stops at UpdateFile02 before writing anything: "
                  "\"DATA\\lpt1.dat\" names a device (CON, PRN, AUX, NUL, COM1-COM9, "
                  "LPT1-LPT9, with any extension), not a file (message \"" +
                  Utf8("ファイルの書き込みに失敗しました") + "\")\n");
}

// Matching ignores case: "scene.pak" finds the member SCENE.PAK and the file game/SCENE.PAK. With
// OverwriteOnly, both entries whose destination is absent are passed over. That holds even for
// NEW.DAT, which is missing from the package, so the update still goes through with exit code 0.
TEST_F(PlanTest, MissingMemberAndOverwriteOnlyDestinations) {
    Write("game/SCENE.PAK", "old");
    const std::string package =
        WritePackageFile(SetupSection + "[UPDATE]\r\nOverwriteOnly=1\r\nUpdateFile00=scene.pak\r\n"
                                        "UpdateFile01=NEW.DAT\r\nUpdateFile02=GONE.DAT\r\n",
                         {"SCENE.PAK", "GONE.DAT"});
    const fa2test::ToolResult result =
        Plan({package, "--mode", "0", "--install-dir", Path("game")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string entries = result.out.substr(result.out.find("UpdateFile00"));
    EXPECT_EQ(entries,
              "UpdateFile00: scene.pak -> install folder\\scene.pak, member scene.pak "
              "(in the package), destination exists\n"
              "UpdateFile01: NEW.DAT -> install folder\\NEW.DAT, member NEW.DAT (MISSING "
              "from the package), destination absent, passed over: OverwriteOnly\n"
              "UpdateFile02: GONE.DAT -> install folder\\GONE.DAT, member GONE.DAT (in the "
              "package), destination absent, passed over: OverwriteOnly\n"
              "Verdict: the update goes through\n");
}

// Before it reads the entries, the program stops with its own message, which
// plan reports as the program shows it.
TEST_F(PlanTest, RequiredKeyMissingExitsWithOneAndTheProgramsMessage) {
    // GameClass is left out, so the program stops while it reads [SETUP].
    Write("UPDATE.INI", "[SETUP]\r\nCompanyName=H\r\nGameTitle=T\r\nGameDir=D\r\n");
    const fa2test::ToolResult result = Plan({Path("UPDATE.INI").string(), "--mode", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "fa2: " + Path("UPDATE.INI").string() + ": " +
                              Utf8("INSTCMMN: SETUP : GameClass キーが存在しません") + "\n");
}

// In mode 1 the only entry belongs to variant 2, so nothing applies. That case is a verdict on
// stdout with exit code 1, not an error on stderr.
TEST_F(PlanTest, NothingForTheVariantIsTheVerdict) {
    Write("UPDATE.INI", SetupSection + "[UPDATE]\r\nUpdateFile00=2,A.DAT\r\n");
    const fa2test::ToolResult result = Plan({Path("UPDATE.INI").string(), "--mode", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.substr(result.out.find("UpdateFile00")),
              "UpdateFile00: passed over: for install variant 2\n"
              "Verdict: the updater stops at UPDATE before writing anything: no UpdateFile or "
              "CopyFile entry applies to install variant 1 (message \"No 'UpdateFileXX' and "
              "'CopyFileXX'\")\n");
}

TEST_F(PlanTest, PackageWithoutUpdateIniShowsBothMessages) {
    // A valid package whose only member is A.DAT, so it has no UPDATE.INI.
    const std::vector<uint8_t> bytes = WritePackage({{"A.DAT", {'a'}, {}, true}}, false);
    Write("NOINI.FA2", std::string(bytes.begin(), bytes.end()));
    const fa2test::ToolResult result = Plan({Path("NOINI.FA2").string(), "--mode", "1"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string file = "fa2: " + Path("NOINI.FA2").string() + ": ";
    // Two stderr lines, each with the file prefix: the program's message first, then the tool's
    // own explanation.
    EXPECT_EQ(result.err, file + "UPDATE: Can't Find File in Resource !!\n" + file +
                              "UPDATE.INI not found at UPDATE.FA2\n");
}

TEST_F(PlanTest, PackageTheProgramCannotOpenSaysWhyAndWhereItStops) {
    // The explicit length 8 keeps the embedded NUL, so the file is 8 bytes long. That is too short
    // for the header plan expects.
    Write("BAD.FA2", std::string("FA2\0\x01\x02\x03\x04", 8));
    const fa2test::ToolResult result = Plan({Path("BAD.FA2").string(), "--mode", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "fa2: " + Path("BAD.FA2").string() +
                              ": too short for an FA2 header (8 bytes): the updater stops at "
                              "start-up with \"RESOURCE READ ERROR\"\n");
}

TEST_F(PlanTest, MissingInputNamesTheFile) {
    const fa2test::ToolResult result = Plan({Path("NONE.FA2").string(), "--mode", "1"});
    EXPECT_EQ(result.exitCode, 1);
    // Only the prefix that names the file is checked; the text after it is not fixed here.
    EXPECT_NE(result.err.find("fa2: " + Path("NONE.FA2").string() + ": "), std::string::npos);
}

TEST_F(PlanTest, ModeIsRequired) {
    Write("UPDATE.INI", SetupSection);
    // Leaving out --mode is a usage error with exit code 2, which keeps it apart from the exit
    // code 1 used for refusals.
    EXPECT_EQ(Plan({Path("UPDATE.INI").string()}).exitCode, 2);
}

} // namespace
