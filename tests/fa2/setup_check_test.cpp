// fa2 setup-check, run as a subprocess on SETUP.INI files in a temp folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Only reinterprets the bytes of a u8 literal as char; nothing is converted, so the result is
// UTF-8.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// exitCode stays -1 when the child did not exit normally.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the whole file in binary. A file that cannot be opened gives an empty string, because the
// stream iterator starts at its end.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SetupCheckTest : public testing::Test {
  protected:
    fs::path folder;

    // mkdtemp fills in the X's in the buffer of pattern, so folder takes the created name. The
    // ASSERT ends the test if no folder could be made.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fa2-setup-check-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // SETUP.INI with the given [SETUP] lines (code page 932).
    fs::path WriteSetupIni(const std::string& lines) {
        // Always SETUP.INI in the test folder, so a second call overwrites the first. The given
        // lines must carry their own CRLF ends.
        fs::path file = folder / "SETUP.INI";
        std::ofstream(file, std::ios::binary) << "[SETUP]\r\n" << lines;
        return file;
    }

    // Runs the tool through the shell with stdout and stderr sent to files in the test folder,
    // then reads both back. arguments is pasted in unquoted, so paths go through Quoted. WIFEXITED
    // and WEXITSTATUS unpack the wait status that std::system returns.
    RunResult Run(const std::string& arguments) {
        fs::path out = folder / "out.txt", err = folder / "err.txt";
        std::string command = std::string(FA2_TOOL_PATH) + " setup-check " + arguments + " >" +
                              out.string() + " 2>" + err.string();
        int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = Slurp(out);
        result.err = Slurp(err);
        return result;
    }

    std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }
};

// A [SETUP] body the tool accepts. Tests copy it and change one key so that each failure has a
// single cause.
const std::string ValidLines = "CompanyName=Maker\r\n"
                               "GameTitle=ゲーム表\r\n"
                               "GameDir=GAME\r\n"
                               "GameExe=GAME.EXE\r\n"
                               "UninstExe=UNINST.EXE\r\n"
                               "SetupBmp=a.bmp,b.bmp\r\n"
                               "InstallSelects=1\r\n"
                               "InstallTitle0=Full\r\n"
                               "InstallFiles0=1:a.dat,b.dat,2:c.dat\r\n"
                               "Shortcuts=1\r\n"
                               "Shortcut0=Game,GAME.EXE\r\n"
                               "DiskCheckFile2=DISC2.ID\r\n"
                               "InstallDirectX=3\r\n";

TEST_F(SetupCheckTest, AcceptedFilePrintsTheFields) {
    RunResult result = Run(Quoted(WriteSetupIni(ValidLines)));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Each line only has to appear somewhere in stdout. GameClass is expected to equal GameTitle
    // although the file sets no GameClass key. The disc prefixes 1: and 2: carry over to the names
    // that follow them.
    for (const std::string& line :
         {Utf8(u8"GameTitle: ゲーム表\n"), std::string("GameClass: ") + Utf8(u8"ゲーム表\n"),
          std::string("SetupBmp: 2\n"), std::string("InstallFiles0: 3\n"),
          std::string("  [0] a.dat (disc 1)\n"), std::string("  [1] b.dat (disc 1)\n"),
          std::string("  [2] c.dat (disc 2)\n"), std::string("SelectUsesDiscs0: 1\n"),
          std::string("Shortcut0: Game | GAME.EXE | \n"), std::string("DiskCheckFile2: DISC2.ID\n"),
          std::string("InstallDirectX: 0x00010018\n"),
          std::string("AdditionalUninstallFiles: 0\n")}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
    }
}

TEST_F(SetupCheckTest, BarePrefixInTheMiddleOfAFileListIsOneOfItsNames) {
    std::string lines = ValidLines;
    // 21 is the length of "1:a.dat,b.dat,2:c.dat" (8 + 6 + 7 bytes). a.dat comes before any prefix
    // and gets disc 0. The bare "1:" becomes an empty name on disc 1, and b.dat keeps disc 1.
    lines.replace(lines.find("1:a.dat,b.dat,2:c.dat"), 21, "a.dat,1:,b.dat");
    RunResult result = Run(Quoted(WriteSetupIni(lines)));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("InstallFiles0: 3\n"
                              "  [0] a.dat (disc 0)\n"
                              "  [1]  (disc 1)\n"
                              "  [2] b.dat (disc 1)\n"),
              std::string::npos)
        << result.out;
}

TEST_F(SetupCheckTest, RefusedFilePrintsTheBoxes) {
    std::string lines = ValidLines;
    // 13 is the length of "Shortcuts=1\r\n". A count of 11 is refused, and the message goes to
    // stdout with exit code 1.
    lines.replace(lines.find("Shortcuts=1\r\n"), 13, "Shortcuts=11\r\n");
    RunResult result = Run(Quoted(WriteSetupIni(lines)));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, Utf8(u8"INSTCMMN: SETUP.INI : Shortcuts オーバー\n"));
}

TEST_F(SetupCheckTest, MissingKeyIsShownUnlessQuiet) {
    std::string lines = ValidLines;
    lines.erase(lines.find("UninstExe="), std::string("UninstExe=UNINST.EXE\r\n").size());
    fs::path file = WriteSetupIni(lines);

    RunResult shown = Run(Quoted(file));
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.out, Utf8(u8"INSTCMMN: SETUP.INI : UninstExe キーが存在しません\n"));

    // With --quiet-missing, stdout stays empty and stderr starts with the file prefix. rfind with
    // position 0 checks only that prefix.
    RunResult quiet = Run(Quoted(file) + " --quiet-missing");
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err.rfind("fa2: " + file.string() + ": ", 0), 0u) << quiet.err;
}

TEST_F(SetupCheckTest, MissingFileOrFolderIsNamed) {
    // A path that does not exist and the test folder itself, each with its own message on stderr.
    for (const auto& [path, problem] :
         {std::pair{folder / "NONE.INI", "no such file"}, std::pair{folder, "not a file"}}) {
        RunResult result = Run(Quoted(path));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "fa2: " + path.string() + ": " + problem + "\n");
    }
}

TEST_F(SetupCheckTest, HelpAndUsage) {
    RunResult help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--quiet-missing"), std::string::npos);
    // No arguments at all is a usage error with exit code 2.
    EXPECT_EQ(Run("").exitCode, 2);
}

} // namespace
