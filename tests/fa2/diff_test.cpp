// fa2 diff, run as a user runs it, on two versions of a made-up game.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace fa2test {
namespace {

// An installed game: SETUP.INI with two install variants (0: SCENE.PAK and
// the MOVIE folder; 1: SCENE.PAK and VOICE.PAK), and its files.
const std::string SetupIni = "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameDir=GAME\r\n"
                             "GameExe=GAME.EXE\r\nUninstExe=UNINST.EXE\r\nSetupBmp=S.BMP\r\n"
                             "InstallSelects=2\r\nInstallTitle0=Small\r\n"
                             "InstallFiles0=1:SCENE.PAK,MOVIE\r\nInstallTitle1=Full\r\n"
                             "InstallFiles1=1:SCENE.PAK,voice.pak\r\nShortcuts=0\r\n"
                             "GameClass=GAMEWINDOW\r\n";

// The OLD tree that every test lays. Keys are paths relative to the tree, with '/' between
// folders, and values are file contents. SETUP.INI lists neither OLD.TXT nor README.TXT in any
// install variant.
const std::map<std::string, std::string> OldFiles = {
    {"SETUP.INI", SetupIni},    {"GAME.EXE", "game 1.0"},      {"SCENE.PAK", "scene 1.0"},
    {"VOICE.PAK", "voice 1.0"}, {"MOVIE/OP.MPG", "movie 1.0"}, {"OLD.TXT", "gone in 1.1"},
    {"README.TXT", "read me"},
};

// This fixture lays the OLD and NEW trees under the test's folder and reads back what fa2 wrote.
// The tool itself runs through ToolTest::Run.
class DiffTest : public ToolTest {
  protected:
    // Writes each file under folder, creating its parent folders first so nested paths such as
    // MOVIE/OP.MPG can be written.
    void Lay(const std::string& folder, const std::map<std::string, std::string>& files) {
        for (const auto& [relative, content] : files) {
            const fs::path path = Path(folder) / relative;
            fs::create_directories(path.parent_path());
            WriteBytes(path, Bytes(content));
        }
    }
    // OLD as above; NEW with the changes (an empty content removes a file).
    void LayBoth(const std::map<std::string, std::string>& changes) {
        Lay("OLD", OldFiles);
        // NEW starts as a copy of OldFiles, so any path the changes do not name is laid
        // identically in both trees.
        std::map<std::string, std::string> newFiles = OldFiles;
        for (const auto& [relative, content] : changes) {
            // An empty string means removal, so a change can never lay an empty file in NEW.
            if (content.empty()) {
                newFiles.erase(relative);
            } else {
                newFiles[relative] = content;
            }
        }
        Lay("NEW", newFiles);
    }
    std::string ReadText(const std::string& relative) {
        // The bytes go into the string unchanged, so UPDATE.INI's CRLF line ends take part in the
        // comparison.
        const std::vector<uint8_t> bytes = ReadBytes(Path(relative));
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(DiffTest, WritesTheUpdateThatTurnsOldIntoNewForEveryVariant) {
    // Four files change, OLD.TXT leaves NEW and NEWS.TXT is added, while README.TXT and SETUP.INI
    // stay as they were.
    LayBoth({{"GAME.EXE", "game 1.1"},
             {"SCENE.PAK", "scene 1.1"},
             {"VOICE.PAK", "voice 1.1"},
             {"MOVIE/OP.MPG", "movie 1.1"},
             {"OLD.TXT", ""},
             {"NEWS.TXT", "what is new"}});
    // --verify makes diff replay the update for each install variant, which yields the final
    // 'verified' line.
    const ToolResult result =
        Run({"diff", "OLD", "NEW", "OUT", "--version-label", "1.1", "--verbose", "--verify"});
    // ASSERT ends the test here, because after a failed run the reads of OUT below would have
    // nothing to read.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The counts are: NEWS.TXT new; GAME.EXE, OP.MPG, SCENE.PAK and VOICE.PAK changed; OLD.TXT
    // only in old; README.TXT and SETUP.INI the same. The 46 bytes are 8+9+11+9+9 over the five
    // written files. Variant 0 writes 8+9+11+9 = 37 and variant 1 writes 8+11+9+9 = 37.
    EXPECT_EQ(result.out,
              "CHANGED     GAME.EXE\n"
              "CHANGED     MOVIE/OP.MPG\n"
              "NEW         NEWS.TXT\n"
              "ONLY IN OLD OLD.TXT (an update cannot delete it: it stays on the players' "
              "machines)\n"
              "SAME        README.TXT\n"
              "CHANGED     SCENE.PAK\n"
              "SAME        SETUP.INI\n"
              "CHANGED     VOICE.PAK\n"
              "1 new, 4 changed, 1 only in old, 2 the same; 46 bytes in 5 files, 5 UpdateFile "
              "entries, RequiredDiskSpace 48; wrote OUT\n"
              "verified: for every install variant the update turns OLD into NEW\n");
    // The files in their folders; entries in path order, a variant's own
    // file with its prefix; RequiredDiskSpace is the 37 bytes each variant
    // writes and its largest file's 11.
    EXPECT_EQ(ReadText("OUT/UPDATE.INI"),
              "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GAMEWINDOW\r\n"
              "GameDir=GAME\r\nInstallVersion=1.1\r\n\r\n[UPDATE]\r\nRequiredDiskSpace=48\r\n"
              "UpdateFile00=GAME.EXE\r\nUpdateFile01=0,MOVIE\\OP.MPG\r\n"
              "UpdateFile02=NEWS.TXT\r\nUpdateFile03=SCENE.PAK\r\nUpdateFile04=1,VOICE.PAK\r\n");
    // In UPDATE.INI, OP.MPG carries prefix 0 and VOICE.PAK prefix 1, because SETUP.INI lists MOVIE
    // only in variant 0 and voice.pak only in variant 1. Here each written file must equal NEW's
    // byte for byte.
    for (const char* file : {"GAME.EXE", "MOVIE/OP.MPG", "NEWS.TXT", "SCENE.PAK", "VOICE.PAK"}) {
        EXPECT_EQ(ReadBytes(Path("OUT") / file), ReadBytes(Path("NEW") / file)) << file;
    }
    // Unchanged files are not copied into OUT.
    EXPECT_FALSE(fs::exists(Path("OUT/README.TXT")));

    // The path an author takes from there: lint finds nothing, and build
    // makes the update of OUT's files, each named by its base name.
    const ToolResult linted = Run({"lint", "OUT", "--setup", "NEW/SETUP.INI", "--strict"});
    // lint is given the game's SETUP.INI and --strict, under which a warning also fails, so exit 0
    // with empty stderr means no finding at all.
    EXPECT_EQ(linted.exitCode, 0) << linted.err;
    EXPECT_EQ(linted.err, "");
    // build needs a stub program, so a test executable with program resources is written as
    // stub.exe.
    petest::TestImageOptions stub;
    stub.resources = petest::ProgramResources();
    WriteBytes(Path("stub.exe"), petest::BuildTestImage(stub));
    const ToolResult built = Run({"build", "UPDATE.EXE", "OUT", "--stub", "stub.exe"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(built.err, "");
    // Members are named by base name, so MOVIE/OP.MPG is packed as OP.MPG; UPDATE.INI comes first,
    // then the entries in UPDATE.INI's order.
    EXPECT_EQ(ListedNames("UPDATE.EXE"),
              (std::vector<std::string>{"UPDATE.INI", "GAME.EXE", "NEWS.TXT", "OP.MPG", "SCENE.PAK",
                                        "VOICE.PAK"}));
}

// One refused case: the changes laid onto NEW and a text that must appear somewhere in stderr.
struct Refusal {
    const char* name;
    std::map<std::string, std::string> changes;
    std::string problem; // on stderr
};

// Lets GoogleTest print a parameter by its name instead of its bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class DiffRefusalTest : public DiffTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DiffRefusalTest, SaysWhyAndWritesNothing) {
    LayBoth(GetParam().changes);
    const ToolResult result = Run({"diff", "OLD", "NEW", "OUT"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(GetParam().problem), std::string::npos) << result.err;
    // A refusal creates no OUT, and the test folder still holds only the two trees.
    EXPECT_FALSE(fs::exists(Path("OUT")));
    EXPECT_EQ(FolderEntries(folder_), (std::vector<std::string>{"NEW", "OLD"}));
}

// Returns count new files F100.DAT, F101.DAT and so on. Starting at 100 keeps three digits up to
// 900 files, so the names sort in numeric order and F100.DAT comes first.
std::map<std::string, std::string> ManyNewFiles(int count) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < count; ++i) {
        files["F" + std::to_string(100 + i) + ".DAT"] = "new";
    }
    return files;
}

// Each case breaks one rule. The cases are: 17 new files against 16 entries, a 15-byte name, two
// members with the base name README.TXT, a new DATA folder that OLD lacks, update.ini clashing
// with UPDATE.INI despite the case, SETUP.INI removed by its empty change, and a SETUP.INI without
// GameTitle. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DiffRefusalTest,
    ::testing::Values(
        Refusal{"SeventeenEntries", ManyNewFiles(17),
                "17 update entries are needed, and the updater reads at most 16 (UpdateFile00 to "
                "UpdateFile15); the files:\n  F100.DAT\n"},
        Refusal{"MemberNameTooLong",
                {{"FIFTEEN_BYTES.X", "new"}},
                "fa2: NEW: \"FIFTEEN_BYTES.X\": its name takes 15 bytes in code page 932; a "
                "member name holds at most 14\n"},
        Refusal{"OneNameInTwoFolders",
                {{"MOVIE/README.TXT", "new"}, {"README.TXT", "changed"}},
                "\"README.TXT\" and \"MOVIE/README.TXT\" are members of one name: package names "
                "have no folders"},
        Refusal{"FolderOldLacks",
                {{"DATA/X.DAT", "new"}},
                "\"DATA/X.DAT\": its folder is not in OLD, and the updater makes no folders"},
        Refusal{"UpdateIniInNew",
                {{"update.ini", "not ours"}},
                "\"update.ini\": a file of that name would take the place of the update's own "
                "UPDATE.INI in the package"},
        Refusal{"NoSetupIni",
                {{"SETUP.INI", ""}},
                "fa2: NEW: has no SETUP.INI: NEW must be the game's install folder\n"},
        Refusal{"SetupIniRefused",
                {{"SETUP.INI", "[SETUP]\r\nCompanyName=Maker\r\n"}},
                "SETUP.INI: the updater refuses it at GameTitle: the key is missing or empty\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// OUT already holds KEEP.TXT, and the refusal must leave it untouched.
TEST_F(DiffTest, RefusesToWriteIntoAFolderThatHoldsFiles) {
    LayBoth({{"GAME.EXE", "game 1.1"}});
    fs::create_directories(Path("OUT"));
    WriteBytes(Path("OUT/KEEP.TXT"), Bytes("mine"));
    const ToolResult result = Run({"diff", "OLD", "NEW", "OUT"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "fa2: OUT: exists and is not an empty folder; fa2 diff writes a new one\n");
    EXPECT_EQ(FolderEntries(Path("OUT")), std::vector<std::string>{"KEEP.TXT"});
}

TEST_F(DiffTest, AnOutputFolderInsideNewIsNotCompared) {
    LayBoth({{"GAME.EXE", "game 1.1"}});
    // OUT lies inside NEW, so if diff compared it, it would be listed as a new file.
    const ToolResult result = Run({"diff", "OLD", "NEW", "NEW/OUT"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("NEW         OUT"), std::string::npos) << result.out;
    // Only GAME.EXE differs, so a single entry shows OUT added nothing to the comparison.
    EXPECT_NE(result.out.find("1 UpdateFile entries"), std::string::npos) << result.out;
}

TEST_F(DiffTest, ExcludesAndTheUsualClutterAreLeftOutOfBothTrees) {
    LayBoth({{"GAME.EXE", "game 1.1"},
             {"Thumbs.db", "new thumbnails"},
             {"MOVIE/Thumbs.db", "thumbnails"},
             {"SAVE/SLOT1.DAT", "a player's save"},
             {"README.TXT~", "backup"}});
    WriteBytes(Path("OLD/MOVIE/Thumbs.db"), Bytes("old thumbnails"));
    // --exclude save removes the SAVE folder despite the different case. *.bak matches nothing,
    // which brings the warning.
    const ToolResult result =
        Run({"diff", "OLD", "NEW", "OUT", "--exclude", "save", "--exclude", "*.bak", "--verify"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // stderr holds exactly these two lines, so OLD's excluded MOVIE/Thumbs.db gets no line of its
    // own.
    EXPECT_EQ(result.err, "fa2: NEW: left out as clutter: MOVIE/Thumbs.db, README.TXT~, Thumbs.db "
                          "(--no-default-excludes keeps such files)\n"
                          "fa2: NEW: warning: --exclude '*.bak' matches nothing\n");
    EXPECT_EQ(result.out.find("SAVE"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Thumbs"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("1 UpdateFile entries"), std::string::npos) << result.out;

    // Kept, the clutter is compared as any file is: here it stops the diff.
    const ToolResult kept = Run({"diff", "OLD", "NEW", "KEPT", "--no-default-excludes"});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("fa2: NEW: \"Thumbs.db\" and \"MOVIE/Thumbs.db\" are members of one "
                            "name: package names have no folders\n"),
              std::string::npos)
        << kept.err;
    // The refused diff leaves no KEPT folder behind.
    EXPECT_FALSE(fs::exists(Path("KEPT")));
}

// The replay tells an update that turns OLD into something else: OLD has a
// folder where NEW has a file, which the updater cannot write over.
TEST_F(DiffTest, VerifyTellsAnUpdateThatTheUpdaterCannotApply) {
    LayBoth({{"GAME.EXE", "game 1.1"}});
    // Renaming frees the name README.TXT in OLD so a folder can take it, while NEW still has
    // README.TXT as a file.
    fs::rename(Path("OLD/README.TXT"), Path("OLD/README.OLD"));
    fs::create_directories(Path("OLD/README.TXT"));
    WriteBytes(Path("OLD/README.TXT/PAGE.TXT"), Bytes("page"));
    const ToolResult result = Run({"diff", "OLD", "NEW", "OUT", "--verify"});
    EXPECT_EQ(result.exitCode, 1);
    // Each install variant is replayed on its own, and each must report that the updater stops.
    EXPECT_NE(result.err.find("fa2: OUT: verify: install variant 0: the updater stops: \""),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("fa2: OUT: verify: install variant 1: the updater stops: \""),
              std::string::npos)
        << result.err;
}

} // namespace
} // namespace fa2test
