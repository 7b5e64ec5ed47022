// What goes into a package made by create and build: file names as the host
// gives their bytes.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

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
                         "[UPDATE]\r\nRequiredDiskSpace=100\r\nUpdateFile00=A.TXT\r\n"));
        WriteBytes(Path("update/A.TXT"), Bytes("a"));
        for (const std::string& name : more) {
            WriteBytes(Path("update") / name, Bytes("more"));
        }
        return "update";
    }
    std::string SaveStub() {
        petest::TestImageOptions options;
        options.resources = petest::ProgramResources();
        WriteBytes(Path("stub.exe"), petest::BuildTestImage(options));
        return "stub.exe";
    }
    std::vector<std::string> Members(const std::string& file) {
        const ToolResult listed = Run({"list", file});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::vector<std::string> names;
        for (const auto& row : ListRows(listed.out)) {
            names.push_back(row.at(0));
        }
        return names;
    }
};

TEST_F(SelectionTest, ShiftJisNamesAreTakenAsTheyAreAndOtherBytesAreRefusedEscaped) {
    // Plain literals are code page 932 in this build: the names as an archive
    // made on Japanese Windows unpacks them.
    const std::string folder = MakeUpdate({"セーブ.DAT", "表示.TXT", Utf8(u8"ｱｲｳ.TXT")});
    const ToolResult built = Run({"build", "out.exe", folder, "--stub", SaveStub()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(Members("out.exe"),
              (std::vector<std::string>{"UPDATE.INI", "A.TXT", Utf8(u8"セーブ.DAT"),
                                        Utf8(u8"表示.TXT"), Utf8(u8"ｱｲｳ.TXT")}));
    // The member name is the bytes on disk.
    ASSERT_EQ(Run({"create", "plain.fa2", "update/セーブ.DAT", "--plain-directory"}).exitCode, 0);
    std::vector<uint8_t> plain = ReadBytes(Path("plain.fa2"));
    EXPECT_STREQ(PlainEntryOf(plain, 0).Name, "セーブ.DAT");
    const ToolResult extracted = Run({"extract", "out.exe", "-C", "x"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(ReadBytes(Path("x") / Utf8(u8"セーブ.DAT")), Bytes("more"));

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
