// One table of updates, each run three ways: by the program on the scripted
// machine, by `fa2 plan` and by `fa2 lint`. Their verdicts (the update goes
// through, or stops at an entry, why, and after writing which entries) must
// agree with each other and with the row.
#include "tests/program/program_fixture.h"

#include "tests/fa2/tool_runner.h"

#include "platform/cp932.h"

#include <algorithm>
#include <sstream>

namespace fs = std::filesystem;

namespace program {
namespace {

const char* const MissingMemberText = "Can't Find File in Resource !!";
const char* const NothingSelectedText = "No 'UpdateFileXX' and 'CopyFileXX'";

std::string CopyFailedText(const std::string& path) {
    return "SETUP.INI : \"" + path + "\" のコピーに失敗しました";
}

// What the row says the updater does.
struct Verdict {
    std::string stopKey;                    // empty: the update goes through
    std::vector<std::string> written = {};  // update keys written (before the stop)
    std::vector<std::string> messages = {}; // the boxes shown at the stop, before the interruption
};

struct VerdictCase {
    const char* name;
    std::string update; // the [UPDATE] section of UPDATE.INI
    Verdict verdict = {};
    std::vector<std::string> droppedMembers = {}; // members left out of the package
    bool withDisc = false;                        // disc 1 in CD-ROM drive E:
    // What stands in the install folder decides the row: plan sees it
    // (--install-dir), lint cannot, so for such a row lint finds nothing.
    bool installFolderDecides = false;
    // A folder made in the install folder first, in place of a file there.
    std::string installedFolder = {};
    // UPDATE.INI saved as UTF-8 (the row's [UPDATE] is written in UTF-8):
    // lint reports the encoding, at the key "encoding", as an error whether
    // or not the run stops.
    bool utf8 = false;
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Utf8(const std::string& cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

class VerdictTest : public ProgramTest, public ::testing::WithParamInterface<VerdictCase> {
  protected:
    fa2test::ToolResult Fa2(const std::vector<std::string>& arguments) const {
        return fa2test::RunFa2(arguments, drive.Root());
    }

    struct UpdateEntry {
        std::string key;
        std::string path;   // below the install folder
        std::string member; // the path's last part
    };

    // The update keys of the row with the path and member each names.
    std::vector<UpdateEntry> UpdateEntries() const {
        std::vector<UpdateEntry> entries;
        std::istringstream lines(GetParam().update);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("UpdateFile", 0) != 0) {
                continue;
            }
            line.erase(line.find_last_not_of('\r') + 1);
            std::string value = line.substr(line.find('=') + 1);
            if (value.size() >= 2 && value[1] == ',') {
                value.erase(0, 2);
            }
            entries.push_back({line.substr(0, line.find('=')), value,
                               value.substr(value.find_last_of('\\') + 1)});
        }
        return entries;
    }

    // The update keys whose member now stands in the install folder.
    std::vector<std::string> WrittenKeys() const {
        std::vector<std::string> written;
        for (const UpdateEntry& entry : UpdateEntries()) {
            const auto member =
                std::find_if(members.begin(), members.end(), [&](const PackageMemberSource& m) {
                    return lstrcmpiA(m.name.c_str(), entry.member.c_str()) == 0;
                });
            const fs::path host = machine.HostPath(std::string(InstallFolder) + "\\" + entry.path);
            if (member != members.end() && !host.empty() && fs::is_regular_file(host) &&
                fa2test::ReadBytes(host) == member->data) {
                written.push_back(entry.key);
            }
        }
        return written;
    }
};

TEST_P(VerdictTest, ProgramPlanAndLintAgree) {
    const VerdictCase& c = GetParam();
    const Verdict& verdict = c.verdict;
    updateIniUpdate = c.update;
    if (c.utf8) {
        updateIniSetup = cp932::ToUtf8Lossy(updateIniSetup);
    }
    for (const std::string& dropped : c.droppedMembers) {
        members.erase(
            std::remove_if(members.begin(), members.end(),
                           [&](const PackageMemberSource& m) { return m.name == dropped; }),
            members.end());
    }
    if (!c.installedFolder.empty()) {
        fs::remove(InstallHostPath(c.installedFolder));
        fs::create_directories(InstallHostPath(c.installedFolder));
    }
    if (c.withDisc) {
        MapCdDrive('E');
        drive.Write("cdE/DISC1.ID", "1");
        drive.Write("cdE/EXTRA.TXT", "extra");
        drive.Write("cdE/MOVIE/OP.MPG", "movie");
    }
    const std::vector<uint8_t> package = BuildPackage();
    const fs::path packageFile =
        drive.Write("UPDATE.FA2", std::string(package.begin(), package.end()));
    const std::string mode = "1";

    // fa2 reads the update before the program changes the install folder.
    const fa2test::ToolResult plan = Fa2({"plan", packageFile.string(), "--mode", mode,
                                          "--install-dir", InstallHostPath("").string()});
    const fa2test::ToolResult lint = Fa2({"lint", packageFile.string(), "--mode", mode});

    presses = {Next, Next, Next};
    const int exitCode = Run();

    const bool goesThrough = verdict.stopKey.empty();
    {
        SCOPED_TRACE("the program");
        EXPECT_EQ(exitCode, goesThrough ? 1 : 0);
        std::vector<Box> boxes;
        for (const std::string& message : verdict.messages) {
            boxes.push_back({message, Title, ErrorBox, true});
        }
        if (!goesThrough) {
            boxes.push_back({InterruptedText, Title, ErrorBox, false});
        }
        EXPECT_EQ(WrittenKeys(), verdict.written);
        ExpectBoxes(boxes);
    }
    {
        SCOPED_TRACE("fa2 plan:\n" + plan.out + plan.err);
        EXPECT_EQ(plan.exitCode, goesThrough ? 0 : 1);
        const size_t at = plan.out.rfind("Verdict: ");
        ASSERT_NE(at, std::string::npos);
        const std::string line = plan.out.substr(at, plan.out.find('\n', at) - at);
        if (goesThrough) {
            EXPECT_EQ(line.rfind("Verdict: the update goes through", 0), 0u);
        } else {
            std::string stop = "Verdict: the updater stops at " + verdict.stopKey;
            if (verdict.written.empty()) {
                stop += " before writing anything: ";
            } else {
                stop += " after writing ";
                for (size_t i = 0; i < verdict.written.size(); ++i) {
                    stop += (i == 0                            ? ""
                             : i + 1 == verdict.written.size() ? " and "
                                                               : ", ") +
                            verdict.written[i];
                }
                stop += ": ";
            }
            EXPECT_EQ(line.rfind(stop, 0), 0u);
            const size_t shown = line.rfind(" (message");
            ASSERT_NE(shown, std::string::npos);
            for (const std::string& message : verdict.messages) {
                EXPECT_NE(line.find(Utf8(message), shown), std::string::npos) << Utf8(message);
            }
        }
    }
    {
        SCOPED_TRACE("fa2 lint:\n" + lint.err);
        const bool lintStops = !goesThrough && !c.installFolderDecides;
        EXPECT_EQ(lint.exitCode, lintStops || c.utf8 ? 1 : 0);
        if (lintStops) {
            EXPECT_NE(lint.err.find("(UPDATE.INI): " + verdict.stopKey + ": error: "),
                      std::string::npos);
        }
        if (c.utf8) {
            EXPECT_NE(lint.err.find("(UPDATE.INI): encoding: error: the file is UTF-8, "),
                      std::string::npos);
        }
        if (!lintStops && !c.utf8) {
            EXPECT_EQ(lint.err.find(": error: "), std::string::npos);
        }
    }
}

// Every row's UPDATE.INI starts its lists with these, which always go
// through; a row adds what makes it stop.
const std::string GoodEntries = "UpdateFile00=SCENE.PAK\r\nUpdateFile01=VOICE.PAK\r\n";
const std::string LongPath(256, 'X');

std::vector<VerdictCase> Rows() {
    const std::vector<std::string> firstTwo = {"UpdateFile00", "UpdateFile01"};
    const std::vector<std::string> firstThree = {"UpdateFile00", "UpdateFile01", "UpdateFile02"};
    std::vector<VerdictCase> rows = {
        {"GoesThrough", GoodEntries + "UpdateFile02=GameCfg.ini\r\n", {"", firstThree}},
        {"OtherVariantPassedOver", GoodEntries + "UpdateFile02=2,..\\EVIL.TXT\r\n", {"", firstTwo}},
        {"NothingForTheVariant",
         "UpdateFile00=2,SCENE.PAK\r\nCopyFile00=0,1:EXTRA.TXT\r\n",
         {"UPDATE", {}, {NothingSelectedText}}},
        {"NoEntriesAtAll", "RequiredDiskSpace=10\r\n", {"UPDATE", {}, {NothingSelectedText}}},
        {"MissingMemberAfterTwo",
         GoodEntries + "UpdateFile02=NEW.DAT\r\n",
         {"UpdateFile02", firstTwo, {MissingMemberText, WriteFailedText}}},
        {"MissingMemberFirst",
         "UpdateFile00=NEW.DAT\r\nUpdateFile01=SCENE.PAK\r\n",
         {"UpdateFile00", {}, {MissingMemberText, WriteFailedText}}},
        {"MissingMemberOfTheVariant",
         GoodEntries + "UpdateFile02=1,VOICE.PAK\r\n",
         {"UpdateFile01", {"UpdateFile00"}, {MissingMemberText, WriteFailedText}},
         {"VOICE.PAK"}},
        // OverwriteOnly passes over an entry whose destination is not there
        // (here: its folder is missing, which would fail the write).
        {"OverwriteOnly",
         "OverwriteOnly=1\r\n" + GoodEntries +
             "UpdateFile02=DATA\\SCENE.PAK\r\n"
             "UpdateFile03=GameCfg.ini\r\n",
         {"", {"UpdateFile00", "UpdateFile01", "UpdateFile03"}}},
        {"MissingFolderWithoutOverwriteOnly",
         GoodEntries + "UpdateFile02=DATA\\SCENE.PAK\r\n",
         {"UpdateFile02", firstTwo, {WriteFailedText}},
         {},
         false,
         true},
        {"FolderInTheWay",
         GoodEntries + "UpdateFile02=GameCfg.ini\r\nUpdateFile03=SETUP.INI\r\n",
         {"UpdateFile02", firstTwo, {WriteFailedText}},
         {},
         false,
         true,
         "GAMECFG.INI"},
        {"Discs",
         GoodEntries + "CopyFile00=1:EXTRA.TXT\r\nCopyFile01=MOVIE\r\n",
         {"", firstTwo},
         {},
         true},
        {"FirstCopyEntryWithoutADisc",
         GoodEntries + "CopyFile00=MOVIE\\OP.MPG\r\nCopyFile01=1:EXTRA.TXT\r\n",
         {"CopyFile00", {}, {CopyFailedText("MOVIE\\OP.MPG")}},
         {},
         true},
        {"DiscPrefixNotADigit",
         GoodEntries + "CopyFile00=1:EXTRA.TXT\r\nCopyFile01=x:MOVIE\r\n",
         {"CopyFile01", {}, {CopyFailedText("x:MOVIE")}},
         {},
         true},
        {"CopyEntryLeavesTheFolder",
         GoodEntries + "CopyFile00=1:..\\EVIL.TXT\r\n",
         {"CopyFile00", {}, {CopyFailedText("..\\EVIL.TXT")}},
         {},
         true},
        // UPDATE.INI in UTF-8: the run goes through with the keys it reads
        // (only texts change), and lint refuses the encoding; where a UTF-8
        // byte takes the backslash after it as its trail byte, the member
        // name is the whole path, and all three stop there.
        {"Utf8UpdateIni", GoodEntries, {"", firstTwo}, {}, false, false, {}, true},
        {"Utf8SwallowsABackslash",
         GoodEntries + fa2test::Utf8(u8"UpdateFile02=あ\\GameCfg.ini\r\n"),
         {"UpdateFile02", firstTwo, {MissingMemberText, WriteFailedText}},
         {},
         false,
         false,
         {},
         true},
        // A refused update entry stops the run before a copy entry refused
        // earlier in the file's order.
        {"UpdateEntryRefusedBeforeCopyEntry",
         "CopyFile00=x:MOVIE\r\n" + GoodEntries + "UpdateFile02=..\\EVIL.TXT\r\n",
         {"UpdateFile02", {}, {WriteFailedText}}},
    };
    // Every way the run refuses an update entry's path: after two good
    // entries, before anything is written.
    const std::pair<const char*, std::string> refusedPaths[] = {
        {"Rooted", "\\EVIL.TXT"},
        {"Drive", "C:\\EVIL.TXT"},
        {"ClimbsOut", "..\\EVIL.TXT"},
        {"Stream", "SCENE.PAK:EVIL"},
        {"EmptyPart", "DATA\\\\EVIL.TXT"},
        {"Device", "lpt1.dat"},
        {"TrailingDot", "EVIL.TXT."},
        {"BadCharacter", "EVIL?.TXT"},
        {"TooLong", LongPath},
    };
    for (const auto& [name, path] : refusedPaths) {
        rows.push_back({name,
                        GoodEntries + "UpdateFile02=" + path + "\r\n",
                        {"UpdateFile02", {}, {WriteFailedText}}});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, VerdictTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace program
