// What fa2 writes to: an output inside its own inputs.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fa2test {
namespace {

class OutputTest : public ToolTest {
  public:
    using ToolTest::Path;
    using ToolTest::Run;

  protected:
    void SetUp() override {
        ToolTest::SetUp();
        WriteBytes(Path("A.TXT"), Bytes("the member's content, the member's content"));
        fs::create_directories(Path("update"));
        WriteBytes(Path("update/UPDATE.INI"),
                   Bytes("[SETUP]\r\nCompanyName=M\r\nGameTitle=G\r\nGameClass=C\r\nGameDir=D\r\n"
                         "[UPDATE]\r\nRequiredDiskSpace=100\r\nUpdateFile00=A.TXT\r\n"));
        WriteBytes(Path("update/A.TXT"), Bytes("data"));
        petest::TestImageOptions stub;
        stub.resources = petest::ProgramResources();
        WriteBytes(Path("stub.exe"), petest::BuildTestImage(stub));
        WriteBytes(Path("pkg.fa2"),
                   WritePackage({Member("A.TXT", "from the package", true)}, false));
    }
};

TEST_F(OutputTest, AnOutputAmongTheInputsIsLeftOut) {
    // build OUT FOLDER with OUT in FOLDER: the second build finds the first's
    // output there, by its name or by another name of the same file.
    ASSERT_EQ(Run({"build", "update/UPDATE.EXE", "update", "--stub", "stub.exe"}).exitCode, 0);
    const std::vector<uint8_t> first = ReadBytes(Path("update/UPDATE.EXE"));
    ToolResult again = Run({"build", "update/UPDATE.EXE", "update", "--stub", "stub.exe"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "fa2: update/UPDATE.EXE: left out: it is the output being written\n");
    EXPECT_EQ(ReadBytes(Path("update/UPDATE.EXE")), first);

    fs::create_hard_link(Path("update/UPDATE.EXE"), Path("update/COPY.EXE"));
    again = Run({"build", "update/UPDATE.EXE", "update", "--stub", "stub.exe"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("fa2: update/COPY.EXE: left out: it is the output being written\n"),
              std::string::npos)
        << again.err;
    fs::remove(Path("update/COPY.EXE"));

    // create OUT with OUT among its inputs.
    ASSERT_EQ(Run({"create", "OUT.FA2", "A.TXT"}).exitCode, 0);
    const ToolResult created = Run({"create", "OUT.FA2", "A.TXT", "OUT.FA2"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "fa2: OUT.FA2: left out: it is the output being written\n");
    const auto rows = ListRows(Run({"list", "OUT.FA2"}).out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "A.TXT");
}

} // namespace
} // namespace fa2test
