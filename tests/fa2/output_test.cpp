// What fa2 writes to: create, build and extract before regular files, folders,
// devices, FIFOs, symbolic links and hard links; and an output inside its
// own inputs.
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

// These are declared ahead because RunSituations, a member of OutputTest, takes Situations and
// reads Writers, both defined after the class.
struct Writer;
struct Situation;

// The fixture runs each writing command against targets prepared in many ways. Path and Run are
// public so that the Situation lambdas, which receive the fixture, can call them.
class OutputTest : public ToolTest {
  public:
    using ToolTest::Path;
    using ToolTest::Run;

  protected:
    // Runs every writer in every situation.
    void RunSituations(const std::vector<Situation>& situations);

    // Makes the inputs every writer needs: A.TXT for create, and an update folder whose UPDATE.INI
    // names A.TXT for build. It also makes a stub image with program resources for build's --stub,
    // and pkg.fa2 holding an A.TXT for extract.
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

// A command and the file it writes (relative to the test's folder).
struct Writer {
    const char* name;
    // This is also the path that fa2 is expected to put at the start of its messages.
    std::string target;
    std::vector<std::string> arguments;
};

// Every target lies inside dir, which RunSituations makes and removes around each case. Extract
// writes dir/A.TXT because -C dir sends pkg.fa2's A.TXT there.
const Writer Writers[] = {
    {"create", "dir/OUT.FA2", {"create", "dir/OUT.FA2", "A.TXT"}},
    {"build", "dir/OUT.EXE", {"build", "dir/OUT.EXE", "update", "--stub", "stub.exe"}},
    {"extract", "dir/A.TXT", {"extract", "pkg.fa2", "-C", "dir"}},
};

// What is at the target before the run, and what must be true after it.
struct Situation {
    const char* name;
    // Makes what is at `target` (dir exists); false when it cannot.
    std::function<bool(OutputTest&, const fs::path& target)> arrange;
    bool written;          // else refused with exit code 1
    std::string message;   // a part of stderr ("" when written: no message)
    // "TARGET" stands for the writer's own target, since one Situation serves all three writers.
    std::string writtenAt; // where the bytes land when written (from the folder)
    std::function<void(OutputTest&, const fs::path& target)> check; // more checks, or empty
};

// Names no temporary file of fa2's left behind.
void ExpectNoTemporaryFiles(const fs::path& folder, const std::string& context) {
    // A temporary's name is a dot, then the name of a file some case writes (OUT.FA2, OUT.EXE,
    // A.TXT, real.bin, new.bin), then a dot. Any such entry left after a run fails the case.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind(".OUT.", 0) == 0 || name.rfind(".A.TXT.", 0) == 0 ||
                     name.rfind(".real.", 0) == 0 || name.rfind(".new.", 0) == 0)
            << context << ": " << entry.path();
    }
}

// First records each writer's bytes in an empty dir, then reruns the writer in every situation.
// Each run must give those same bytes wherever writtenAt says they land, so an overwrite, a write
// through a link and a fresh write must all match.
void OutputTest::RunSituations(const std::vector<Situation>& situations) {
    for (const Writer& writer : Writers) {
        // What the writer makes where nothing is in the way.
        fs::create_directories(Path("dir"));
        ASSERT_EQ(Run(writer.arguments).exitCode, 0) << writer.name;
        const std::vector<uint8_t> expected = ReadBytes(Path(writer.target));
        fs::remove_all(Path("dir"));
        for (const Situation& situation : situations) {
            const std::string context = std::string(writer.name) + ", " + situation.name;
            fs::create_directories(Path("dir"));
            const fs::path target = Path(writer.target);
            // A situation whose arrange step fails, such as a refused mkfifo, stops the test
            // instead of checking a run against the wrong setup.
            ASSERT_TRUE(situation.arrange(*this, target)) << context;
            const ToolResult result = Run(writer.arguments);
            if (situation.written) {
                EXPECT_EQ(result.exitCode, 0) << context << "\n" << result.err;
                const std::string at =
                    situation.writtenAt == "TARGET" ? writer.target : situation.writtenAt;
                EXPECT_EQ(ReadBytes(Path(at)), expected) << context;
                // symlink_status does not follow links, so the bytes must sit in a regular file at
                // that exact path. For the link cases, writtenAt names the file the links lead to.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path(at)))) << context;
            } else {
                EXPECT_EQ(result.exitCode, 1) << context << "\n" << result.err;
            }
            if (situation.message.empty()) {
                EXPECT_EQ(result.err, "") << context;
            } else {
                // The message is matched as part of stderr, after "fa2:" and the target exactly as
                // it was given on the command line.
                EXPECT_NE(result.err.find("fa2: " + writer.target + ": " + situation.message),
                          std::string::npos)
                    << context << "\n"
                    << result.err;
            }
            if (situation.check) {
                situation.check(*this, target);
            }
            ExpectNoTemporaryFiles(folder_, context);
            fs::remove_all(Path("dir"));
            // hop and loop are made beside dir, in the test's folder, so removing dir leaves them
            // behind. fs::remove on an absent path returns false without throwing.
            fs::remove(Path("hop"));
            fs::remove(Path("loop"));
        }
    }
}

TEST_F(OutputTest, EachWriterRefusesWhatIsNoFileAndWritesThroughLinks) {
    // Makes the target a symbolic link whose text is `to`, read relative to dir, the target's
    // folder.
    const auto link = [](const std::string& to) {
        return [to](OutputTest&, const fs::path& target) {
            fs::create_symlink(to, target);
            return true;
        };
    };
    const std::vector<Situation> situations = {
        {"nothing there",
         [](OutputTest&, const fs::path&) { return true; },
         true,
         "",
         "TARGET",
         {}},
        {"a regular file",
         [](OutputTest&, const fs::path& target) {
             WriteBytes(target, Bytes("old"));
             return true;
         },
         true,
         "",
         "TARGET",
         {}},
        {"a folder",
         [](OutputTest&, const fs::path& target) {
             // The file inside lets the check show that a refused folder was neither replaced nor
             // emptied.
             fs::create_directory(target);
             WriteBytes(target / "inside", Bytes("kept"));
             return true;
         },
         false, "is a folder, not a regular file; fa2 writes only regular files", "",
         [](OutputTest&, const fs::path& target) {
             EXPECT_EQ(ReadBytes(target / "inside"), Bytes("kept"));
         }},
        {"a FIFO",
         [](OutputTest&, const fs::path& target) { return mkfifo(target.c_str(), 0644) == 0; },
         false, "is a FIFO (named pipe), not a regular file", "",
         [](OutputTest&, const fs::path& target) { EXPECT_TRUE(fs::is_fifo(target)); }},
        {"a symbolic link to a file",
         [](OutputTest&, const fs::path& target) {
             // The link stays a link with its text unchanged, and the new bytes go to
             // dir/real.bin.
             WriteBytes(target.parent_path() / "real.bin", Bytes("old"));
             fs::create_symlink("real.bin", target);
             return true;
         },
         true, "", "dir/real.bin",
         [](OutputTest&, const fs::path& target) {
             EXPECT_EQ(fs::read_symlink(target), "real.bin");
         }},
        {"a symbolic link that leads nowhere yet", link("new.bin"), true, "", "dir/new.bin",
         [](OutputTest&, const fs::path& target) {
             // Writing through a link that leads nowhere creates dir/new.bin and keeps the link.
             EXPECT_EQ(fs::read_symlink(target), "new.bin");
         }},
        // Each link is read from its own folder: TARGET -> ../hop -> dir/sub/real.bin.
        {"a chain of links across folders",
         [](OutputTest& test, const fs::path& target) {
             fs::create_directories(target.parent_path() / "sub");
             WriteBytes(target.parent_path() / "sub/real.bin", Bytes("old"));
             fs::create_symlink("dir/sub/real.bin", test.Path("hop"));
             fs::create_symlink("../hop", target);
             return true;
         },
         true, "", "dir/sub/real.bin",
         [](OutputTest& test, const fs::path& target) {
             // Both links must survive the write, and the bytes land only in dir/sub/real.bin.
             EXPECT_EQ(fs::read_symlink(target), "../hop");
             EXPECT_EQ(fs::read_symlink(test.Path("hop")), "dir/sub/real.bin");
         }},
        {"a loop of links",
         [](OutputTest& test, const fs::path& target) {
             // The target leads to ../loop, and loop leads to dir/ plus the target's own name,
             // back to the target, so resolution never ends and the write is refused. The
             // link(".") case after it leads to dir itself, a folder.
             fs::create_symlink("../loop", target);
             fs::create_symlink("dir/" + target.filename().string(), test.Path("loop"));
             return true;
         },
         false,
         "its symbolic links do not end (a loop, or more than 40)",
         "",
         {}},
        {"a link to a folder",
         link("."),
         false,
         "is a symbolic link to dir/., which is a folder, not a regular file",
         "",
         {}},
        {"a hard link",
         [](OutputTest&, const fs::path& target) {
             // other.bin is a second name of the same file. Afterwards it still holds "old" and
             // the target has one link, so the new content went into a new file under the target's
             // name. The run still exits with 0 but warns.
             WriteBytes(target, Bytes("old"));
             fs::create_hard_link(target, target.parent_path() / "other.bin");
             return true;
         },
         true,
         "warning: had 1 other name (a hard link), which keeps the previous bytes: the new file "
         "replaced this name only",
         "TARGET",
         [](OutputTest&, const fs::path& target) {
             EXPECT_EQ(ReadBytes(target.parent_path() / "other.bin"), Bytes("old"));
             EXPECT_EQ(fs::hard_link_count(target), 1u);
         }},
    };
    RunSituations(situations);
}

// Making a device node needs root. A first mknod on a probe path shows whether this system allows
// it, and the test is skipped otherwise. The probe is removed at once.
TEST_F(OutputTest, EachWriterRefusesADevice) {
    // The system's "full" device, made where the test may remove it.
    const fs::path probe = Path("probe");
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device needs root";
    }
    if (mknod(probe.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "mknod is refused here: " << std::strerror(errno);
    }
    fs::remove(probe);
    RunSituations(
        {{"a character device (the system's \"full\")",
          [](OutputTest&, const fs::path& target) {
              return mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
          },
          false, "is a character device, not a regular file; fa2 writes only regular files", "",
          [](OutputTest&, const fs::path& target) {
              // symlink_status tests the device node itself, which must still be in place after
              // the refusal.
              EXPECT_TRUE(fs::is_character_file(fs::symlink_status(target)));
          }}});
}

TEST_F(OutputTest, AnOutputAmongTheInputsIsLeftOut) {
    // build OUT FOLDER with OUT in FOLDER: the second build finds the first's
    // output there, by its name or by another name of the same file.
    ASSERT_EQ(Run({"build", "update/UPDATE.EXE", "update", "--stub", "stub.exe"}).exitCode, 0);
    // The first build's output now sits inside the update folder that the second build reads.
    const std::vector<uint8_t> first = ReadBytes(Path("update/UPDATE.EXE"));
    ToolResult again = Run({"build", "update/UPDATE.EXE", "update", "--stub", "stub.exe"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The second build must skip its own output, say so on stderr, and produce identical bytes.
    EXPECT_EQ(again.err, "fa2: update/UPDATE.EXE: left out: it is the output being written\n");
    EXPECT_EQ(ReadBytes(Path("update/UPDATE.EXE")), first);

    // COPY.EXE is another name of the same file, and the test expects it to be left out under that
    // name too, so the output is recognised by file, not by name.
    fs::create_hard_link(Path("update/UPDATE.EXE"), Path("update/COPY.EXE"));
    again = Run({"build", "update/UPDATE.EXE", "update", "--stub", "stub.exe"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("fa2: update/COPY.EXE: left out: it is the output being written\n"),
              std::string::npos)
        << again.err;
    // Removed so that the update folder holds only its inputs again.
    fs::remove(Path("update/COPY.EXE"));

    // create OUT with OUT among its inputs.
    ASSERT_EQ(Run({"create", "OUT.FA2", "A.TXT"}).exitCode, 0);
    // OUT.FA2 is named explicitly among create's inputs. It is skipped with a notice, and the
    // package lists only A.TXT.
    const ToolResult created = Run({"create", "OUT.FA2", "A.TXT", "OUT.FA2"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "fa2: OUT.FA2: left out: it is the output being written\n");
    EXPECT_EQ(ListedNames("OUT.FA2"), std::vector<std::string>{"A.TXT"});
}

} // namespace
} // namespace fa2test
