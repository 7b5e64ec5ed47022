// What goes into a package made by create and build: file names as the host
// gives their bytes, exclude and store patterns without regard to case, and
// the clutter left out by default.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace fa2test {
namespace {

class SelectionTest : public ToolTest {
  protected:
    // An update folder whose UPDATE.INI writes A.TXT, with more files.
    std::string MakeUpdate(const std::vector<std::string>& more) {
        fs::create_directories(Path("update"));
        WriteBytes(Path("update/UPDATE.INI"),
                   Bytes("[SETUP]\r\nCompanyName=M\r\nGameTitle=G\r\nGameClass=C\r\nGameDir=D\r\n"
                         "[UPDATE]\r\nRequiredDiskSpace=100000\r\nUpdateFile00=A.TXT\r\n"));
        // Text that compresses, so that only a store pattern keeps it plain.
        const std::string text(400, 'a');
        WriteBytes(Path("update/A.TXT"), Bytes(text));
        for (const std::string& name : more) {
            WriteBytes(Path("update") / name, Bytes(text));
        }
        return "update";
    }
    std::string SaveStub() {
        petest::TestImageOptions options;
        options.resources = petest::ProgramResources();
        WriteBytes(Path("stub.exe"), petest::BuildTestImage(options));
        return "stub.exe";
    }
};

TEST_F(SelectionTest, TheUsualClutterIsLeftOutInOneLine) {
    // "データミ" ends in ミ, whose code page 932 trail byte is '~': a member.
    const std::string folder = MakeUpdate({"Thumbs.db", "DESKTOP.INI", ".DS_Store", "._A.TXT",
                                           "A.TXT~", ".UPDATE.INI.swp", Utf8(u8"データミ")});
    fs::create_directories(Path("update/.git/objects"));
    WriteBytes(Path("update/.git/HEAD"), Bytes("ref: refs/heads/main\n"));
    const ToolResult built = Run({"build", "out.exe", folder, "--stub", SaveStub()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(built.err,
              "fa2: update: left out as clutter: .DS_Store, .UPDATE.INI.swp, ._A.TXT, .git, "
              "A.TXT~, DESKTOP.INI, Thumbs.db (--no-default-excludes keeps such files)\n"
              "fa2: update: member \"" +
                  Utf8(u8"データミ") + "\": warning: no entry writes it\n");
    EXPECT_EQ(ListedNames("out.exe"),
              (std::vector<std::string>{"UPDATE.INI", "A.TXT", Utf8(u8"データミ")}));

    // Kept, the clutter is what stops a build.
    const ToolResult kept =
        Run({"build", "out.exe", folder, "--stub", "stub.exe", "--no-default-excludes"});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("\".UPDATE.INI.swp\" takes 15 bytes"), std::string::npos) << kept.err;
}

TEST_F(SelectionTest, ExcludePatternsIgnoreCaseAndOneThatMatchesNothingIsAWarning) {
    for (const char* name : {"A.TXT", "B.PSD", "c.psd", "D.Txt"}) {
        WriteBytes(Path(name), Bytes(name));
    }
    struct Case {
        std::vector<std::string> excludes;
        std::vector<std::string> members;
        std::string err;
    };
    const Case cases[] = {
        {{"*.psd"}, {"A.TXT", "D.Txt"}, ""},
        {{"*.PSD", "a*"}, {"D.Txt"}, ""},
        {{"[bc].*", "*.txt"}, {}, ""},
        {{"?.tXt"}, {"B.PSD", "c.psd"}, ""},
        {{"*.zip", "*.psd"},
         {"A.TXT", "D.Txt"},
         "fa2: out.fa2: warning: --exclude '*.zip' matches nothing\n"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = {"create", "out.fa2", "A.TXT",
                                              "B.PSD",  "c.psd",   "D.Txt"};
        for (const std::string& pattern : test.excludes) {
            arguments.insert(arguments.end(), {"--exclude", pattern});
        }
        const ToolResult created = Run(arguments);
        const std::string context = ::testing::PrintToString(test.excludes);
        ASSERT_EQ(created.exitCode, 0) << context << "\n" << created.err;
        EXPECT_EQ(created.err, test.err) << context;
        EXPECT_EQ(ListedNames("out.fa2"), test.members) << context;
    }
    // In a folder a pattern leaves out subfolders too, and names that could
    // not be members.
    const std::string folder = MakeUpdate({"NOTES-FOR-THE-TEAM.TXT"});
    fs::create_directories(Path("update/Work"));
    const ToolResult built = Run({"build", "out.exe", folder, "--stub", SaveStub(), "--exclude",
                                  "work", "--exclude", "notes-*"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(ListedNames("out.exe"), (std::vector<std::string>{"UPDATE.INI", "A.TXT"}));
}

TEST_F(SelectionTest, StorePatternsIgnoreCaseAndOneThatMatchesNoMemberIsAWarning) {
    const std::string folder = MakeUpdate({"VOICE.PAK", "bgm.Pak", "MOVIE.DAT"});
    const ToolResult built = Run(
        {"build", "out.exe", folder, "--stub", SaveStub(), "--store", "*.pak", "--store", "*.ogg"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.err.find("fa2: update: warning: --store '*.ogg' matches no member\n"),
              std::string::npos)
        << built.err;
    std::map<std::string, std::string> storage;
    for (const auto& row : ListRows(Run({"list", "out.exe"}).out)) {
        storage[row.at(0)] = row.at(3);
    }
    EXPECT_EQ(storage, (std::map<std::string, std::string>{{"UPDATE.INI", "compressed"},
                                                           {"A.TXT", "compressed"},
                                                           {"MOVIE.DAT", "compressed"},
                                                           {"VOICE.PAK", "stored"},
                                                           {"bgm.Pak", "stored"}}));
    // A package keeps its members and their storage.
    for (const char* option : {"--store", "--exclude"}) {
        const ToolResult refused =
            Run({"build", "again.exe", "out.exe", "--stub", "stub.exe", option, "*.pak"});
        EXPECT_EQ(refused.exitCode, 1) << option;
        EXPECT_NE(refused.err.find(std::string("fa2: out.exe: ") + option + " applies to a folder"),
                  std::string::npos)
            << refused.err;
    }
}

TEST_F(SelectionTest, ShiftJisNamesAreTakenAsTheyAreAndOtherBytesAreRefusedEscaped) {
    // Plain literals are code page 932 in this build: the names as an archive
    // made on Japanese Windows unpacks them.
    const std::string folder = MakeUpdate({"セーブ.DAT", "表示.TXT", Utf8(u8"ｱｲｳ.TXT")});
    const ToolResult built = Run({"build", "out.exe", folder, "--stub", SaveStub()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(ListedNames("out.exe"),
              (std::vector<std::string>{"UPDATE.INI", "A.TXT", Utf8(u8"セーブ.DAT"),
                                        Utf8(u8"表示.TXT"), Utf8(u8"ｱｲｳ.TXT")}));
    // The member name is the bytes on disk.
    ASSERT_EQ(Run({"create", "plain.fa2", "update/セーブ.DAT", "--plain-directory"}).exitCode, 0);
    std::vector<uint8_t> plain = ReadBytes(Path("plain.fa2"));
    EXPECT_STREQ(PlainEntryOf(plain, 0).Name, "セーブ.DAT");
    const ToolResult extracted = Run({"extract", "out.exe", "-C", "x"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(ReadBytes(Path("x") / Utf8(u8"セーブ.DAT")), ReadBytes(Path("update/セーブ.DAT")));

    // The same name in UTF-8 and in Shift-JIS is one member name.
    WriteBytes(Path("update") / Utf8(u8"セーブ.DAT"), Bytes("twice"));
    const ToolResult twice = Run({"build", "out.exe", folder, "--stub", "stub.exe"});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find(Utf8(u8"the member name \"セーブ.DAT\" is already taken by update/")),
              std::string::npos)
        << twice.err;
    fs::remove(Path("update") / Utf8(u8"セーブ.DAT"));

    // Neither UTF-8 nor Shift-JIS: refused, shown escaped; no raw byte is
    // printed.
    WriteBytes(Path("update") / "\x82\xFF.DAT", Bytes("bad"));
    WriteBytes(Path("update") / "\xFF\xFE.DAT", Bytes("bad"));
    const ToolResult bad = Run({"build", "out.exe", folder, "--stub", "stub.exe"});
    EXPECT_EQ(bad.exitCode, 1);
    for (const char* line :
         {"fa2: update/\\x82\\xFF.DAT: the name \"\\x82\\xFF.DAT\" is neither UTF-8 nor "
          "Shift-JIS (code page 932)\n",
          "fa2: update/\\xFF\\xFE.DAT: the name \"\\xFF\\xFE.DAT\" is neither UTF-8 nor "
          "Shift-JIS (code page 932)\n",
          "fa2: update: 2 entries cannot be a member; nothing written\n"}) {
        EXPECT_NE(bad.err.find(line), std::string::npos) << line << "\n" << bad.err;
    }
    EXPECT_EQ(bad.err.find('\xFF'), std::string::npos) << bad.err;
}

} // namespace
} // namespace fa2test
