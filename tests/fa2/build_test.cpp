// fa2 build, and list/extract/test given an UPDATE.EXE, on stubs made by the
// test image builder.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include "archive/crc32.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace fa2test {
namespace {

// Fixture for the fa2 build, list, extract, test, lint and plan tests; its helpers write their
// files through Path, so each test's files stay in its own folder and later Run calls can name
// them relatively.
class BuildTest : public ToolTest {
  public:
    // Public, for the arrangements of the refusal table.
    using ToolTest::Path;
    using ToolTest::SavePackage;
    // A stub (dialog 101 and the manifest, no package) saved as stub.exe.
    std::string SaveStub(petest::TestImageOptions options = {}) {
        // An empty resource list is swapped for the program's resources, so SaveStub cannot save a
        // stub with no resources at all; a test that needs one sets withResources to false or
        // builds the image itself.
        if (options.resources.empty()) {
            options.resources = petest::ProgramResources();
        }
        // The name is fixed, so each call replaces the stub that an earlier call saved.
        WriteBytes(Path("stub.exe"), petest::BuildTestImage(options));
        return Path("stub.exe").string();
    }
    // A folder of member files with the given contents.
    std::string MakeFolder(const std::vector<std::pair<std::string, std::string>>& files) {
        // create_directories accepts a folder that already exists, so a second call adds to or
        // overwrites the same "update" folder rather than starting afresh; callers that need a
        // fresh one move or remove it first.
        std::filesystem::create_directories(Path("update"));
        for (const auto& [name, content] : files) {
            WriteBytes(Path("update") / name, Bytes(content));
        }
        return Path("update").string();
    }
};

// UPDATE.INI names A.PAK, a2.txt and b.txt as UpdateFile00 to 02, so the fifth member, with its
// non-ASCII name, is written by no entry: the source of the lint warning that several tests
// expect.
const std::vector<std::pair<std::string, std::string>> DemoFiles = {
    {"b.txt", "bee"},
    {"UPDATE.INI", "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GAME\r\n"
                   "GameDir=GAME\r\n[UPDATE]\r\nRequiredDiskSpace=1000\r\nUpdateFile00=A.PAK\r\n"
                   "UpdateFile01=a2.txt\r\nUpdateFile02=b.txt\r\n"},
    {"A.PAK", "pack pack pack"},
    {"a2.txt", "lower lower lower lower lower lower"},
    {Utf8(u8"ＡＢ.TXT"), "wide"}};

TEST_F(BuildTest, AFolderBecomesAnImageThatListExtractAndTestRead) {
    // The folder holds the five DemoFiles, and only A.PAK matches the --store pattern, so the list
    // rows below can tell a stored member from a compressed one.
    const std::string folder = MakeFolder(DemoFiles);
    const ToolResult built =
        Run({"build", "out.exe", folder, "--stub", SaveStub(), "--store", "*.PAK"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // stderr is no terminal: no progress, only lint's warning about the unused member.
    EXPECT_EQ(built.err, "fa2: " + folder + ": member \"" + Utf8(u8"ＡＢ.TXT") +
                             "\": warning: no entry writes it\n");
    // UPDATE.INI first, then code page 932 byte order ("Ａ" is 0x82 0x60).
    EXPECT_EQ(ListedNames("out.exe"), (std::vector<std::string>{"UPDATE.INI", "A.PAK", "a2.txt",
                                                                "b.txt", Utf8(u8"ＡＢ.TXT")}));
    // The rows come in the order that ListedNames checks, with no header row, so row 1 is A.PAK,
    // which matches --store, and row 2 is a2.txt; column 3 holds how each member is kept.
    const auto rows = ListRows(Run({"list", "out.exe"}).out);
    EXPECT_EQ(rows.at(1).at(3), "stored");
    EXPECT_EQ(rows.at(2).at(3), "compressed");

    const ToolResult tested = Run({"test", "out.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    // Each line is looked for as a substring of stdout, so order and other lines do not matter;
    // the newline after PE32 keeps a "PE32+" report from matching.
    for (const char* line : {"image: PE32\n", "image: integrity record matches",
                             "image: PE checksum matches", "image: not signed", "OK, 5 members"}) {
        EXPECT_NE(tested.out.find(line), std::string::npos) << line << "\n" << tested.out;
    }
    // Every member, the one with the wide name included, must come back byte for byte, so that
    // name must survive its round trip through code page 932.
    const ToolResult extracted = Run({"extract", "out.exe", "-C", "x"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const auto& [name, content] : DemoFiles) {
        EXPECT_EQ(ReadBytes(Path("x") / name), Bytes(content)) << name;
    }
}

// A package of megabytes lies beyond the headers and resource directory
// that fa2 reads to find it: list, extract, test, lint and plan read it
// where it lies, and a byte changed near its end still fails the integrity
// record.
TEST_F(BuildTest, ALargePackageIsReadWhereItLiesInTheImage) {
    std::vector<std::pair<std::string, std::string>> files = DemoFiles;
    // 3 << 20 is 3,145,728 bytes: far more than the headers and resource directory that fa2 reads
    // first.
    std::string noise(3 << 20, '\0');
    // A fixed seed gives the same noise on every run, so a failure can be reproduced.
    uint32_t state = 1;
    for (char& c : noise) {
        // uint32_t arithmetic wraps modulo 2^32, which is defined for unsigned types.
        state = state * 1103515245 + 12345;
        // The top 8 bits of this generator's state are better mixed than its low bits, which
        // repeat with short periods; this makes it unlikely that the 64-byte tail searched for
        // below appears anywhere earlier.
        c = static_cast<char>(state >> 24);
    }
    files.emplace_back("NOISE.BIN", noise);
    const std::string folder = MakeFolder(files);
    // The byte search below needs NOISE.BIN's bytes to lie verbatim in the image, which holds only
    // if the member is stored, so this lower-case pattern is expected to match the upper-case
    // name.
    ASSERT_EQ(Run({"build", "out.exe", folder, "--stub", SaveStub(), "--store", "*.bin"}).exitCode,
              0);
    const ToolResult tested = Run({"test", "out.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    for (const char* line : {"image: integrity record matches", "image: PE checksum matches",
                             "image: dialog 101 present", "OK, 6 members"}) {
        EXPECT_NE(tested.out.find(line), std::string::npos) << line << "\n" << tested.out;
    }
    // Only the two named members are extracted: the large one from far into the image and a small
    // one for comparison.
    ASSERT_EQ(Run({"extract", "out.exe", "NOISE.BIN", "b.txt", "-C", "x"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(Path("x/NOISE.BIN")), Bytes(noise));
    EXPECT_EQ(ReadBytes(Path("x/b.txt")), Bytes("bee"));
    EXPECT_EQ(Run({"lint", "out.exe"}).exitCode, 0);
    EXPECT_EQ(Run({"plan", "out.exe", "--mode", "1"}).exitCode, 0);

    // The tail is searched for in the whole image; std::search returns the first match, and the
    // assertion stops the test if the noise was not stored verbatim.
    std::vector<uint8_t> image = ReadBytes(Path("out.exe"));
    const std::vector<uint8_t> tail = Bytes(noise.substr(noise.size() - 64));
    const auto at = std::search(image.begin(), image.end(), tail.begin(), tail.end());
    ASSERT_NE(at, image.end());
    *at ^= 1;
    WriteBytes(Path("bad.exe"), image);
    // Every reader, not only test, must check the integrity record before it uses the package.
    const std::vector<std::vector<std::string>> commands = {{"list", "bad.exe"},
                                                            {"extract", "bad.exe"},
                                                            {"lint", "bad.exe"},
                                                            {"plan", "bad.exe", "--mode", "1"},
                                                            {"test", "bad.exe"}};
    for (const std::vector<std::string>& command : commands) {
        const ToolResult refused = Run(command);
        EXPECT_EQ(refused.exitCode, 1) << command[0];
        EXPECT_NE(refused.err.find("fa2: bad.exe: the package does not match its integrity record"),
                  std::string::npos)
            << command[0] << "\n"
            << refused.err;
    }
}

TEST_F(BuildTest, TheSameInputsGiveTheSameBytesAndAPackageGivesThemToo) {
    const std::string folder = MakeFolder(DemoFiles);
    const std::string stub = SaveStub();
    // Two builds from the same folder and stub must give identical files, so nothing that varies
    // from run to run may reach the output.
    ASSERT_EQ(Run({"build", "one.exe", folder, "--stub", stub}).exitCode, 0);
    ASSERT_EQ(Run({"build", "two.exe", folder, "--stub", stub}).exitCode, 0);
    EXPECT_EQ(ReadBytes(Path("one.exe")), ReadBytes(Path("two.exe")));
    // The image as SOURCE: the package is carried over unchanged.
    ASSERT_EQ(Run({"build", "three.exe", "one.exe", "--stub", stub}).exitCode, 0);
    // one.exe, read as the source, must give back its own bytes, since its package is carried over
    // and the stub is the same.
    EXPECT_EQ(ReadBytes(Path("one.exe")), ReadBytes(Path("three.exe")));
}

// SOURCE_DATE_EPOCH for one scope of a test (each test runs in a process of
// its own; fa2 inherits the environment).
class SourceDateEpoch {
  public:
    // setenv and unsetenv are POSIX; overwrite 1 replaces any earlier value, and the destructor
    // removes the variable so that it reaches no Run call outside the object's scope.
    explicit SourceDateEpoch(const char* value) { setenv("SOURCE_DATE_EPOCH", value, 1); }
    ~SourceDateEpoch() { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(BuildTest, SourceDateEpochOrMtimeGiveTwoCheckoutsTheSameBytes) {
    // Two checkouts of one update: the same bytes, other modification times.
    const std::string first = MakeFolder(DemoFiles);
    // The first "update" folder is moved away, so the next MakeFolder creates a second folder from
    // scratch.
    std::filesystem::rename(first, Path("checkout1"));
    MakeFolder(DemoFiles);
    std::filesystem::rename(Path("update"), Path("checkout2"));
    for (const auto& [name, content] : DemoFiles) {
        // Both times lie after 1700000000, with other nanoseconds, so the two checkouts agree only
        // if the build clamps each file's time to the given time.
        SetModificationTime(Path("checkout1") / name, {1800000000, 123});
        SetModificationTime(Path("checkout2") / name, {1800000100, 456});
    }
    // A file older than the time keeps its own.
    SetModificationTime(Path("checkout1") / "b.txt", {946684799, 0});
    SetModificationTime(Path("checkout2") / "b.txt", {946684799, 0});
    // Its return value is not needed: the builds below name the same file as "stub.exe".
    SaveStub();
    {
        // The scope ends before the second build, so only the first build sees SOURCE_DATE_EPOCH.
        const SourceDateEpoch epoch("1700000000");
        const ToolResult built = Run({"build", "one.exe", "checkout1", "--stub", "stub.exe"});
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }
    const ToolResult again = Run(
        {"build", "two.exe", "checkout2", "--stub", "stub.exe", "--mtime", "2023-11-14T22:13:20Z"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<uint8_t> one = ReadBytes(Path("one.exe"));
    EXPECT_EQ(one, ReadBytes(Path("two.exe")));
    // Without either, the files' own times differ.
    ASSERT_EQ(Run({"build", "three.exe", "checkout2", "--stub", "stub.exe"}).exitCode, 0);
    EXPECT_NE(one, ReadBytes(Path("three.exe")));

    for (const auto& row : ListRows(Run({"list", "one.exe"}).out)) {
        EXPECT_EQ(row.at(4), row.at(0) == "b.txt" ? "1999-12-31T23:59:59Z" : "2023-11-14T22:13:20Z")
            << row.at(0);
    }
    // The file header's TimeDateStamp, 8 bytes past "PE\0\0"'s offset.
    const uint32_t peOffset = one[0x3C] | one[0x3D] << 8 | one[0x3E] << 16 | one[0x3F] << 24;
    // After the 4-byte signature come Machine (2 bytes) and NumberOfSections (2 bytes), so
    // TimeDateStamp starts 8 bytes past the signature; the top byte is cast to uint32_t so that
    // shifting it by 24 never reaches an int's sign bit.
    const uint32_t stamp = one[peOffset + 8] | one[peOffset + 9] << 8 | one[peOffset + 10] << 16 |
                           static_cast<uint32_t>(one[peOffset + 11]) << 24;
    // The header's stamp takes the SOURCE_DATE_EPOCH value, and the test run that follows shows
    // the PE checksum was computed after the stamp was set.
    EXPECT_EQ(stamp, 1700000000u);
    const ToolResult tested = Run({"test", "one.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    EXPECT_NE(tested.out.find("image: PE checksum matches"), std::string::npos) << tested.out;

    // A value that is not a time stops the build before anything is written.
    const SourceDateEpoch wrong("yesterday");
    const ToolResult refused = Run({"build", "four.exe", "checkout1", "--stub", "stub.exe"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "fa2: SOURCE_DATE_EPOCH: \"yesterday\" is not a time from 1970 to "
                           "2106: give seconds since 1970 or a UTC time such as "
                           "2024-05-01T12:34:56Z\n");
    // The refusal comes before any output file is created.
    EXPECT_FALSE(std::filesystem::exists(Path("four.exe")));
}

TEST_F(BuildTest, ASignCommandThatDoesNotSignSoundlyWritesNothing) {
    const std::string folder = MakeFolder(DemoFiles);
    SaveStub();
    struct Case {
        std::string command;
        std::string message;
    };
    // Each command stands in for a signer that goes wrong: false exits 1, true writes nothing, cp
    // copies the image unsigned, printf adds one byte, head keeps only 1000 bytes, and the last
    // names no {out}. The extended and truncated messages are prefixes, since find matches them
    // anywhere in stderr.
    const Case cases[] = {
        {"false {in} {out}",
         "fa2: out.exe: the sign command failed (exit code 1); nothing written"},
        {"true {in} {out}",
         "fa2: out.exe: the sign command wrote no file at {out}; nothing written"},
        {"cp {in} {out}", "fa2: out.exe: the signed image carries no signature; nothing written"},
        {"cp {in} {out} && printf x >>{out}", "fa2: out.exe: the signed image is extended: "},
        {"head -c 1000 {in} >{out}", "fa2: out.exe: the signed image is truncated: "},
        {"cp {in} signed.exe", "fa2: --sign-command: must name {in} and {out}"},
    };
    for (const Case& test : cases) {
        // out.exe is seeded with known bytes, so the check below can see that a refused build left
        // it as it was.
        WriteBytes(Path("out.exe"), Bytes("previous"));
        const ToolResult built =
            Run({"build", "out.exe", folder, "--stub", "stub.exe", "--sign-command", test.command});
        EXPECT_EQ(built.exitCode, 1) << test.command;
        EXPECT_NE(built.err.find(test.message), std::string::npos) << test.command << "\n"
                                                                   << built.err;
        EXPECT_EQ(ReadBytes(Path("out.exe")), Bytes("previous")) << test.command;
        // rfind with position 0 is a starts-with test: no file named ".out.exe." plus a suffix may
        // remain in the test folder after a refusal.
        for (const std::string& entry : FolderEntries(folder_)) {
            EXPECT_EQ(entry.rfind(".out.exe.", 0), std::string::npos)
                << test.command << ": a temporary file is left: " << entry;
        }
    }
}

TEST_F(BuildTest, ASignCommandSignsTheImageBeforeItIsTheOutput) {
    // std::system runs the shell; command -v fails when a tool is not on PATH, and the test is
    // then skipped, not failed.
    if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0) {
        GTEST_SKIP() << "osslsigncode and openssl are needed (scripts/install-deps.sh)";
    }
    // A self-signed RSA key and certificate are made in the test folder; the sign command names
    // key.pem and cert.pem with no folder, so it finds them only when it runs in that folder.
    const std::string keys = "cd '" + folder_.string() +
                             "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=t "
                             "-keyout key.pem -out cert.pem >/dev/null 2>&1";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    const ToolResult built =
        Run({"build", "out.exe", MakeFolder(DemoFiles), "--stub", SaveStub(), "--sign-command",
             "osslsigncode sign -certs cert.pem -key key.pem -in {in} -out "
             "{out} >/dev/null"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // build reports ", signed" on stdout only when the sign command succeeded and its output
    // passed fa2's checks.
    EXPECT_NE(built.out.find(", signed\n"), std::string::npos) << built.out;
    const ToolResult tested = Run({"test", "out.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    for (const char* line : {"image: integrity record matches", "image: PE checksum matches",
                             "image: an Authenticode signature is attached"}) {
        EXPECT_NE(tested.out.find(line), std::string::npos) << line << "\n" << tested.out;
    }
}

TEST_F(BuildTest, AllowLintErrorsBuildsPastThemNamingEach) {
    const std::string folder = MakeFolder(DemoFiles);
    // An UPDATE.INI with only CompanyName lacks GameTitle, GameClass and GameDir, and each of the
    // three must be reported as a lint error.
    WriteBytes(Path("update") / "UPDATE.INI", Bytes("[SETUP]\r\nCompanyName=X\r\n"));
    const ToolResult built =
        Run({"build", "out.exe", folder, "--stub", SaveStub(), "--allow-lint-errors"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    for (const char* key : {"GameTitle", "GameClass", "GameDir"}) {
        EXPECT_NE(built.err.find(std::string("fa2: out.exe: built despite a lint error: ") +
                                 folder + "(UPDATE.INI): " + key + ": "),
                  std::string::npos)
            << key << "\n"
            << built.err;
    }
    // The image built despite the lint errors is still whole: test finds nothing wrong with the
    // image itself.
    EXPECT_EQ(Run({"test", "out.exe"}).exitCode, 0);
}

TEST_F(BuildTest, LintReadsAFolderAndAnImageAsBuildDoes) {
    const std::string folder = MakeFolder(DemoFiles);
    ASSERT_EQ(Run({"build", "out.exe", folder, "--stub", SaveStub()}).exitCode, 0);
    // The folder and the image built from it must give the same warning, with only the source's
    // name in front changed.
    for (const std::string& source : {folder, std::string("out.exe")}) {
        const ToolResult linted = Run({"lint", source});
        EXPECT_EQ(linted.exitCode, 0) << source << "\n" << linted.err;
        EXPECT_NE(linted.err.find("fa2: " + source + ": member \"" + Utf8(u8"ＡＢ.TXT") +
                                  "\": warning: no entry writes it"),
                  std::string::npos)
            << source << "\n"
            << linted.err;
    }
    // The folder is read without compressing; every finding is the one the
    // built program's package gives, its sizes included.
    const auto findings = [](const ToolResult& linted, const std::string& source) {
        // Every occurrence of the source's name in the JSON becomes "SOURCE", so that the output
        // from the folder and from the image can be compared as text.
        std::string json = linted.out;
        for (size_t at = json.find(source); at != std::string::npos; at = json.find(source, at)) {
            json.replace(at, source.size(), "SOURCE");
        }
        return json;
    };
    // Too little disk space for the members' sizes: a finding that needs them.
    WriteBytes(Path("update") / "UPDATE.INI",
               Bytes("[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GAME\r\n"
                     "GameDir=GAME\r\n[UPDATE]\r\nRequiredDiskSpace=10\r\nUpdateFile00=A.PAK\r\n"
                     "UpdateFile01=a2.txt\r\nUpdateFile02=b.txt\r\n"));
    // The image is rebuilt from the changed UPDATE.INI so that it carries the same INI as the
    // folder; the build still succeeds, so this finding does not stop a build.
    ASSERT_EQ(Run({"build", "out.exe", folder, "--stub", SaveStub()}).exitCode, 0);
    const ToolResult fromFolder = Run({"lint", folder, "--json"});
    EXPECT_NE(fromFolder.out.find("RequiredDiskSpace"), std::string::npos) << fromFolder.out;
    EXPECT_EQ(findings(fromFolder, folder),
              findings(Run({"lint", "out.exe", "--json"}), "out.exe"));
}

TEST_F(BuildTest, PlanReadsAnImageAndAFolderAsItsPackage) {
    const std::string folder = MakeFolder(DemoFiles);
    ASSERT_EQ(Run({"build", "out.exe", folder, "--stub", SaveStub()}).exitCode, 0);
    // same.fa2 leaves out the member with the wide name, which no entry writes, so plan's output
    // is expected to be the same whether that member is there or not.
    ASSERT_EQ(Run({"create", "same.fa2", Path("update/UPDATE.INI").string(),
                   Path("update/A.PAK").string(), Path("update/a2.txt").string(),
                   Path("update/b.txt").string()})
                  .exitCode,
              0);
    const ToolResult fromImage = Run({"plan", "out.exe", "--mode", "1"});
    const ToolResult fromPackage = Run({"plan", "same.fa2", "--mode", "1"});
    const ToolResult fromFolder = Run({"plan", folder, "--mode", "1"});
    ASSERT_EQ(fromImage.exitCode, 0) << fromImage.err;
    EXPECT_NE(fromImage.out.find("CompanyName"), std::string::npos) << fromImage.out;
    EXPECT_NE(fromImage.out.find("Maker"), std::string::npos) << fromImage.out;
    // All three sources must give the same plan, byte for byte.
    EXPECT_EQ(fromImage.out, fromPackage.out);
    EXPECT_EQ(fromFolder.exitCode, 0) << fromFolder.err;
    EXPECT_EQ(fromFolder.out, fromPackage.out);
}

TEST_F(BuildTest, APe32PlusStubIsTheSixtyFourBitTestBuild) {
    petest::TestImageOptions options;
    // With pe32Plus the builder makes a PE32+ stub; build accepts it, and test reports it as the
    // 64-bit test build.
    options.pe32Plus = true;
    const ToolResult built =
        Run({"build", "out.exe", MakeFolder(DemoFiles), "--stub", SaveStub(options)});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const ToolResult tested = Run({"test", "out.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_NE(tested.out.find("PE32+ (the 64-bit test build"), std::string::npos) << tested.out;
}

// What a stub or an UPDATE.EXE can lack: build refuses such a stub with the
// very words that fa2 test finds in such an UPDATE.EXE.
TEST_F(BuildTest, BuildChecksTheStubAsTestChecksAnImage) {
    // The package carries only an UPDATE.INI; its contents do not matter here, since each defect
    // lies in the image.
    const std::vector<uint8_t> package =
        WritePackage({Member("UPDATE.INI", "[SETUP]", true)}, false);
    // change edits the builder's options before the image is built, and patch edits the bytes
    // afterwards; every line in problems must appear in stderr.
    struct Defect {
        const char* name;
        std::function<void(petest::TestImageOptions&)> change;
        std::function<void(std::vector<uint8_t>&)> patch; // on the bytes, or empty
        std::vector<std::string> problems;
    };
    // Removes every resource of the given type; 5 is the Windows dialog type and 24 the manifest
    // type, as the expected messages name them.
    const auto without = [](uint16_t type) {
        return [type](petest::TestImageOptions& o) {
            std::erase_if(o.resources, [&](const auto& r) { return r.typeId == type; });
        };
    };
    // Overwrites the 16-bit Machine field, little-endian, just after the 4-byte "PE\0\0"
    // signature, since the builder has no option for a machine.
    const auto machine = [](uint16_t value) {
        return [value](std::vector<uint8_t>& image) {
            image[petest::TestPeOffset + 4] = static_cast<uint8_t>(value);
            image[petest::TestPeOffset + 5] = static_cast<uint8_t>(value >> 8);
        };
    };
    const Defect defects[] = {
        {"a console program",
         [](auto& o) { o.subsystem = 3; },
         {},
         {"the image's subsystem is 3 (Windows console), not the Windows GUI (2)"}},
        {"no dialog", without(5), {}, {"the wizard's dialog 101 is missing"}},
        {"no manifest", without(24), {}, {"the application manifest (type 24, id 1) is missing"}},
        {"PE32 for x64",
         {},
         machine(0x8664),
         {"the image is PE32 for machine 0x8664, not i386 (0x014C)"}},
        {"PE32+ for ARM64",
         [](auto& o) { o.pe32Plus = true; },
         machine(0xAA64),
         {"the image is PE32+ for machine 0xAA64, not x64 (0x8664)"}},
        // Any 64-bit Windows program: none of the updater's resources.
        {"another 64-bit program",
         [](auto& o) {
             o.pe32Plus = true;
             // A lone resource of type 16 (a version resource), id 1, language 1033: an image with
             // resources but none of the updater's.
             o.resources = {{"", 16, 1, 1033, {1, 2, 3, 4}}};
         },
         {},
         {"the wizard's dialog 101 is missing",
          "the application manifest (type 24, id 1) is missing"}},
    };
    const std::string folder = MakeFolder(DemoFiles);
    for (const Defect& defect : defects) {
        // Each defect is tried twice: as a stub for build, without a package, and as an UPDATE.EXE
        // for test, with one; both must name the same problems.
        for (const bool withPackage : {false, true}) {
            petest::TestImageOptions options;
            options.resources = petest::ProgramResources();
            if (defect.change) {
                defect.change(options);
            }
            if (withPackage) {
                // The package goes in as the named resource type "UPDATE", id 102, language 1041.
                options.resources.push_back({"UPDATE", 0, 102, 1041, package});
            }
            std::vector<uint8_t> image = petest::BuildTestImage(options);
            // The patch comes after the image is built, so the builder cannot rewrite the field it
            // changes.
            if (defect.patch) {
                defect.patch(image);
            }
            const std::string file = withPackage ? "UPDATE.EXE" : "stub.exe";
            WriteBytes(Path(file), image);
            const ToolResult result = withPackage
                                          ? Run({"test", file})
                                          : Run({"build", "out.exe", folder, "--stub", file});
            EXPECT_EQ(result.exitCode, 1) << defect.name << " " << file;
            for (const std::string& problem : defect.problems) {
                EXPECT_NE(result.err.find("fa2: " + file + ": " + problem + "\n"),
                          std::string::npos)
                    << defect.name << " " << file << "\n"
                    << result.err;
            }
            if (!withPackage) {
                EXPECT_NE(result.err.find("fa2: stub.exe: cannot be the stub (the updater without "
                                          "a package, UPDATE-STUB.EXE); nothing written\n"),
                          std::string::npos)
                    << result.err;
                // A refused stub must leave no output file; no earlier step of this test creates
                // out.exe.
                EXPECT_FALSE(std::filesystem::exists(Path("out.exe"))) << defect.name;
            }
        }
    }
}

// One refused build: arrange makes the files a case needs and gives the arguments after OUT, and
// every message must appear somewhere in stderr.
struct Refusal {
    const char* name;
    std::function<std::vector<std::string>(BuildTest&)> arrange; // the arguments after OUT
    std::vector<std::string> messages;                           // each must appear on stderr
};

TEST_F(BuildTest, RefusalsNameTheCauseAndLeaveTheOutputAlone) {
    // Makes the demo folder and a stub from default options changed by change; SaveStub fills in
    // the program's resources when change leaves them empty.
    const auto stubWith = [](auto change) {
        return [change](BuildTest& test) {
            petest::TestImageOptions options;
            change(options);
            return std::vector<std::string>{test.MakeFolder(DemoFiles), "--stub",
                                            test.SaveStub(options)};
        };
    };
    const Refusal cases[] = {
        {"lint error",
         [](BuildTest& test) {
             const std::string folder = test.MakeFolder(DemoFiles);
             WriteBytes(test.Path("update") / "UPDATE.INI", Bytes("[SETUP]\r\nCompanyName=X\r\n"));
             return std::vector<std::string>{folder, "--stub", test.SaveStub()};
         },
         {"(UPDATE.INI): GameTitle: error:", "lint found errors (above); nothing written"}},
        {"one name in two folders",
         [](BuildTest& test) {
             // sub/b.txt takes the same member name as b.txt, so members are expected to be named
             // without their folder.
             const std::string folder = test.MakeFolder(DemoFiles);
             std::filesystem::create_directories(test.Path("update") / "sub");
             WriteBytes(test.Path("update") / "sub" / "b.txt", Bytes("again"));
             return std::vector<std::string>{folder, "--stub", test.SaveStub()};
         },
         {"update/sub/b.txt: the member name \"b.txt\" is already taken by ", "update/b.txt\n"}},
        {"a link to a folder",
         [](BuildTest& test) {
             const std::string folder = test.MakeFolder(DemoFiles);
             std::filesystem::create_directories(test.Path("elsewhere"));
             // The link's target is resolved from update/, so "../elsewhere" names the folder made
             // just above.
             std::filesystem::create_directory_symlink("../elsewhere",
                                                       test.Path("update") / "linked");
             return std::vector<std::string>{folder, "--stub", test.SaveStub()};
         },
         {"update/linked: is a link to a folder, which fa2 does not follow",
          "1 entry cannot be a member"}},
        {"long and unconvertible names",
         [](BuildTest& test) {
             const std::string folder = test.MakeFolder(DemoFiles);
             WriteBytes(test.Path("update") / "FIFTEEN_BYTES.X", Bytes("x"));
             // The name spells "été.txt" with é written as U+00E9, a character that the expected
             // message says code page 932 cannot write.
             WriteBytes(test.Path("update") / Utf8(u8"\u00e9t\u00e9.txt"), Bytes("x"));
             return std::vector<std::string>{folder, "--stub", test.SaveStub()};
         },
         {"FIFTEEN_BYTES.X: the name \"FIFTEEN_BYTES.X\" takes 15 bytes",
          "cannot be written in code page 932", "2 entries cannot be a member"}},
        {"signed stub",
         stubWith([](auto& o) { o.certificate = true; }),
         {"stub.exe: is already signed", "signing comes last"}},
        {"a stub that carries a package",
         stubWith([](auto& o) {
             o.resources = petest::ProgramResources();
             o.resources.push_back({"UPDATE", 0, 102, 1041, WritePackage({}, false)});
         }),
         {"stub.exe: carries a package already (resource \"UPDATE\" 102)"}},
        {"no resources",
         stubWith([](auto& o) { o.withResources = false; }),
         {"stub.exe: has no resource section"}},
        {"writable section after the resources",
         stubWith([](auto& o) { o.writableAfterResources = true; }),
         {"stub.exe: section \".late\" follows the resource section"}},
        {"not PE",
         [](BuildTest& test) {
             // The file starts with "MZ" but is far too short for the headers that follow.
             WriteBytes(test.Path("stub.exe"), Bytes("MZ but nothing else"));
             return std::vector<std::string>{test.MakeFolder(DemoFiles), "--stub", "stub.exe"};
         },
         {"stub.exe: truncated"}},
        {"missing stub",
         [](BuildTest& test) {
             return std::vector<std::string>{test.MakeFolder(DemoFiles), "--stub", "none.exe"};
         },
         {"none.exe: cannot open"}},
        {"damaged package source",
         [](BuildTest& test) {
             std::vector<uint8_t> package =
                 WritePackage({Member("A.TXT", "some text here", true)}, true);
             // The entry's recorded size is raised by 5 past what its block decodes to; the
             // expected message only names the member, so the exact wording after it may change.
             PlainEntryOf(package, 0).Size += 5; // the block decodes to fewer bytes
             return std::vector<std::string>{test.SavePackage(package), "--stub", test.SaveStub()};
         },
         {"pkg.fa2: member A.TXT:"}},
    };
    for (const Refusal& refusal : cases) {
        // MakeFolder adds to an existing folder, so the folder is removed before each case;
        // otherwise a link, a duplicate or an odd name from one case would be refused again in the
        // next.
        std::filesystem::remove_all(Path("update"));
        WriteBytes(Path("out.exe"), Bytes("previous"));
        std::vector<std::string> arguments{"build", "out.exe"};
        // arrange gets the fixture itself, so that it can use Path, MakeFolder, SaveStub and
        // SavePackage.
        const std::vector<std::string> rest = refusal.arrange(*this);
        arguments.insert(arguments.end(), rest.begin(), rest.end());
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 1) << refusal.name;
        for (const std::string& message : refusal.messages) {
            EXPECT_NE(result.err.find(message), std::string::npos)
                << refusal.name << ": " << message << "\n"
                << result.err;
        }
        EXPECT_EQ(ReadBytes(Path("out.exe")), Bytes("previous")) << refusal.name;
        for (const std::string& entry : FolderEntries(folder_)) {
            EXPECT_EQ(entry.rfind(".out.exe.", 0), std::string::npos)
                << refusal.name << ": a temporary file is left: " << entry;
        }
    }
}

// An UPDATE.EXE as another tool made it: the package and record as given
// (none: no record).
std::vector<uint8_t> ImageWith(const std::vector<uint8_t>& package, bool signedImage,
                               const std::optional<std::vector<uint8_t>>& record) {
    // The package becomes resource "UPDATE" 102 and the record "UPDATE" 103, both language 1041;
    // std::nullopt adds no 103, while an empty vector adds an empty one.
    petest::TestImageOptions options;
    options.resources = petest::ProgramResources();
    options.resources.push_back({"UPDATE", 0, 102, 1041, package});
    if (record) {
        options.resources.push_back({"UPDATE", 0, 103, 1041, *record});
    }
    options.certificate = signedImage;
    return petest::BuildTestImage(options);
}

std::vector<uint8_t> RecordOf(const std::vector<uint8_t>& package) {
    // The record is the package's CRC-32 in 4 little-endian bytes: a CRC of 0x12345678 gives 78 56
    // 34 12.
    const DWORD crc = Crc32(package.data(), static_cast<DWORD>(package.size()));
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
            static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
}

TEST_F(BuildTest, TestReportsWhatTheImageCarries) {
    const std::vector<uint8_t> package = WritePackage(
        {Member("UPDATE.INI", "[SETUP]\r\n", true), Member("A.PAK", "data", false)}, false);
    std::vector<uint8_t> flipped = package;
    // flipped differs from package in one bit and is paired below with the CRC of package, so its
    // record cannot match.
    flipped[17] ^= 0x01;
    const auto hex = [](const std::vector<uint8_t>& bytes) {
        char text[16];
        // "0x%08X" gives 10 characters, such as 0x0000ABCD, which with the terminating NUL fits in
        // text[16].
        std::snprintf(text, sizeof text, "0x%08X", Crc32(bytes.data(), DWORD(bytes.size())));
        return std::string(text);
    };
    const std::string stops = ": the updater stops at start-up with \"UPDATE.FA2 is damaged\"";
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        std::string expected; // on stdout when the program runs the package
        std::string refusal;  // else what every reader says, as start-up refuses it
    };
    const Case cases[] = {
        {"signed", ImageWith(package, true, RecordOf(package)),
         "image: an Authenticode signature is attached (64 bytes", ""},
        {"no record", ImageWith(package, false, std::nullopt), "image: no integrity record", ""},
        // The program runs a package with an empty record unchecked.
        {"empty record", ImageWith(package, false, std::vector<uint8_t>{}),
         "image: an empty integrity record (\"UPDATE\" 103): the program runs the package "
         "unchecked",
         ""},
        {"flipped package byte", ImageWith(flipped, false, RecordOf(package)), "",
         "the package does not match its integrity record (CRC-32 " + hex(flipped) + ", recorded " +
             hex(package) + ")" + stops},
        {"short record", ImageWith(package, false, std::vector<uint8_t>{1, 2}), "",
         "the integrity record \"UPDATE\" 103 holds 2 bytes, not 4" + stops},
    };
    SaveStub();
    for (const Case& test : cases) {
        WriteBytes(Path("UPDATE.EXE"), test.image);
        const ToolResult result = Run({"test", "UPDATE.EXE"});
        // An empty refusal marks an image that is accepted: test succeeds, shows the expected
        // line, and list still reads both members.
        if (test.refusal.empty()) {
            EXPECT_EQ(result.exitCode, 0) << test.name << "\n" << result.out << result.err;
            EXPECT_NE(result.out.find(test.expected), std::string::npos) << test.name << "\n"
                                                                         << result.out;
            EXPECT_EQ(ListedNames("UPDATE.EXE"), (std::vector<std::string>{"UPDATE.INI", "A.PAK"}))
                << test.name;
            continue;
        }
        // fa2 test names it among its findings, and every other reader
        // refuses the image with it, writing nothing.
        EXPECT_EQ(result.exitCode, 1) << test.name;
        EXPECT_NE(result.err.find("fa2: UPDATE.EXE: " + test.refusal + "\n"), std::string::npos)
            << test.name << "\n"
            << result.err;
        // Each other reader must refuse with exactly the line test gives, one line on stderr and
        // nothing on stdout.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"list", "UPDATE.EXE"},
              std::vector<std::string>{"extract", "UPDATE.EXE", "-C", "x"},
              std::vector<std::string>{"build", "again.exe", "UPDATE.EXE", "--stub", "stub.exe"},
              std::vector<std::string>{"lint", "UPDATE.EXE"},
              std::vector<std::string>{"plan", "UPDATE.EXE", "--mode", "1"}}) {
            const ToolResult read = Run(command);
            EXPECT_EQ(read.exitCode, 1) << test.name << ": " << command[0];
            EXPECT_EQ(read.err, "fa2: UPDATE.EXE: " + test.refusal + "\n")
                << test.name << ": " << command[0];
            EXPECT_EQ(read.out, "") << test.name << ": " << command[0];
        }
        // Neither extract nor build may create its output when the image is refused.
        EXPECT_FALSE(std::filesystem::exists(Path("x"))) << test.name;
        EXPECT_FALSE(std::filesystem::exists(Path("again.exe"))) << test.name;
    }
    // A broken PE checksum is a finding too.
    std::vector<uint8_t> image = ImageWith(package, false, RecordOf(package));
    // CheckSum lies at offset 64 in the optional header of both PE32 and PE32+; flipping its
    // lowest bit leaves everything else intact.
    image[petest::TestOptionalHeader + 64] ^= 0x01;
    WriteBytes(Path("UPDATE.EXE"), image);
    const ToolResult result = Run({"test", "UPDATE.EXE"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("fa2: UPDATE.EXE: the PE checksum is"), std::string::npos)
        << result.err;
}

TEST_F(BuildTest, TestMeasuresAnImageAgainstItsHeaders) {
    // A 300-byte INI with no sections gives lint errors, hence --allow-lint-errors; the build only
    // needs to lay out a real image.
    const std::vector<uint8_t> package =
        WritePackage({Member("UPDATE.INI", std::string(300, 'u'), false)}, false);
    // An image as fa2 build lays it out: the resource directory and names
    // first, then the resources' bytes. It ends with the stub's symbol table.
    ASSERT_EQ(
        Run({"build", "out.exe", SavePackage(package), "--stub", SaveStub(), "--allow-lint-errors"})
            .exitCode,
        0);
    const std::vector<uint8_t> image = ReadBytes(Path("out.exe"));
    const size_t size = image.size();
    // The offset of the package's bytes within the image; std::search returns end when they are
    // absent, making at equal to size, which the assertion rejects.
    const size_t at =
        std::search(image.begin(), image.end(), package.begin(), package.end()) - image.begin();
    ASSERT_LT(at, size);
    // The part of the message that every truncated case shares: the expected size and where the
    // package lies.
    const std::string ends = " the end of its sections, symbol table and certificate table (" +
                             std::to_string(size) + "); the package resource \"UPDATE\" 102 is " +
                             std::to_string(package.size()) + " bytes at offset " +
                             std::to_string(at);
    const auto cut = [&](size_t length) {
        return std::vector<uint8_t>(image.begin(), image.begin() + length);
    };
    std::vector<uint8_t> extended = image;
    extended.insert(extended.end(), 7, 0);
    std::vector<uint8_t> appended = image;
    appended.insert(appended.end(), package.begin(), package.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string line;
    };
    // For an image of 5000 bytes, cut(4990) is 10 bytes short and the package, lying before the
    // symbol table, is whole; cut(at + 5) keeps 5 of its bytes; cut(at) keeps none.
    const Case cases[] = {
        {"cut in the symbol table", cut(size - 10),
         "truncated: the file has " + std::to_string(size - 10) + " bytes, 10 fewer than" + ends +
             ", whole in the file"},
        {"cut in the package", cut(at + 5),
         "truncated: the file has " + std::to_string(at + 5) + " bytes, " +
             std::to_string(size - at - 5) + " fewer than" + ends +
             ", of which the file holds 5 bytes"},
        {"cut where the package begins", cut(at),
         "truncated: the file has " + std::to_string(at) + " bytes, " + std::to_string(size - at) +
             " fewer than" + ends + ", all of it missing"},
        {"extended", extended, "extended: 7 bytes follow" + ends + ", whole in the file"},
        {"a package appended", appended,
         "extended: " + std::to_string(package.size()) + " bytes follow" +
             " the end of its sections, symbol table and certificate table (" +
             std::to_string(size) +
             "), beginning with an FA2 package that the updater never reads (fa2 build puts the "
             "package among the resources); the package resource \"UPDATE\" 102 is " +
             std::to_string(package.size()) + " bytes at offset " + std::to_string(at) +
             ", whole in the file"},
    };
    for (const Case& test : cases) {
        WriteBytes(Path("UPDATE.EXE"), test.bytes);
        const ToolResult result = Run({"test", "UPDATE.EXE"});
        EXPECT_EQ(result.exitCode, 1) << test.name;
        EXPECT_NE(result.err.find("fa2: UPDATE.EXE: " + test.line + "\n"), std::string::npos)
            << test.name << "\n"
            << test.line << "\n"
            << result.err;
    }
    WriteBytes(Path("UPDATE.EXE"), image);
    const ToolResult whole = Run({"test", "UPDATE.EXE"});
    // The unchanged image is accepted with nothing on stderr, so only the cuts and additions above
    // cause the findings.
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
}

TEST_F(BuildTest, WithoutStubBuildLooksBesideFaThenInShareAndTheBuildTreeOnlyFromThere) {
    // A copy of fa2 away from its build tree, as installed.
    std::filesystem::create_directories(Path("root/bin"));
    std::filesystem::create_directories(Path("root/share/fa2"));
    // FA2_TOOL_PATH is the fa2 of the build tree; the copy under root/bin has no build tree beside
    // it.
    std::filesystem::copy_file(FA2_TOOL_PATH, Path("root/bin/fa2"));
    const std::string folder = MakeFolder(DemoFiles);
    const std::string stub = SaveStub();
    // As fa2 finds its own folder: with every link resolved.
    const std::filesystem::path root = std::filesystem::canonical(Path("root"));
    const auto installedBuild = [&] {
        // No --stub is given, so fa2 must find UPDATE-STUB.EXE itself; it runs in the test folder,
        // where out.exe is written.
        return RunProgram({(root / "bin/fa2").string(), "build", "out.exe", folder}, folder_);
    };
    // Neither: the places looked at, and not the build tree.
    ToolResult result = installedBuild();
    EXPECT_EQ(result.exitCode, 1);
    // The message lists the two places looked at, beside fa2 first and then share/fa2, and no path
    // in the build tree.
    EXPECT_EQ(result.err, "fa2: UPDATE-STUB.EXE: not found (looked for " +
                              (root / "bin/UPDATE-STUB.EXE").string() + ", " +
                              (root / "share/fa2/UPDATE-STUB.EXE").string() +
                              "); give one with --stub, or build it: cmake --preset win32 && "
                              "cmake --build --preset win32\n");
    // A stub in share/fa2 is found; then one beside fa2 comes first.
    for (const char* place : {"share/fa2", "bin"}) {
        const std::filesystem::path found = root / place / "UPDATE-STUB.EXE";
        std::filesystem::copy_file(stub, found);
        result = installedBuild();
        EXPECT_EQ(result.exitCode, 0) << place << "\n" << result.err;
        EXPECT_NE(result.out.find("stub " + found.string() + "\n"), std::string::npos)
            << place << "\n"
            << result.out;
    }
    // The fa2 of the build tree looks in the tree's win32 build too: found
    // there when it was built, else named among the places looked at.
    const ToolResult fromTree = Run({"build", "out.exe", folder});
    EXPECT_NE((fromTree.out + fromTree.err).find(FA2_BUILD_TREE_STUB), std::string::npos)
        << fromTree.out << fromTree.err;
}

TEST_F(BuildTest, HostileAndTruncatedImagesAreProblemsNotCrashes) {
    const std::vector<uint8_t> package = WritePackage({Member("UPDATE.INI", "x", true)}, false);
    const std::vector<uint8_t> image = ImageWith(package, false, RecordOf(package));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<uint8_t> hugeOffset = image;
    // The byte at 0x3F is the top byte of e_lfanew; setting it to 0x7F makes the offset at least
    // 0x7F000000, far beyond the end of the file.
    hugeOffset[0x3C + 3] = 0x7F; // PE header far beyond the end
    std::vector<uint8_t> noPe = image;
    // Replaces the "P" of the "PE\0\0" signature, so the file is no longer a PE image.
    noPe[petest::TestPeOffset] = 'X';
    // Built directly with default options, not through SaveStub, so the image has no UPDATE
    // resource at all.
    std::vector<uint8_t> stub = petest::BuildTestImage({});
    const Case cases[] = {
        {"cut in the headers", {image.begin(), image.begin() + 0x100}, "truncated"},
        {"cut in a section", {image.begin(), image.begin() + 0x700}, "truncated"},
        {"PE header beyond the end", hugeOffset, "truncated: the PE header"},
        {"no PE signature", noPe, "not a PE image"},
        {"no package", stub, "an image without a package (no resource \"UPDATE\" 102)"},
    };
    for (const Case& test : cases) {
        WriteBytes(Path("bad.exe"), test.bytes);
        // Each of the three readers must report the damage and exit with 1, never crash, on each
        // image.
        for (const char* command : {"list", "test", "extract"}) {
            const ToolResult result = Run({command, "bad.exe"});
            EXPECT_EQ(result.exitCode, 1) << test.name << " " << command;
            EXPECT_NE(result.err.find("fa2: bad.exe: " + test.message), std::string::npos)
                << test.name << " " << command << "\n"
                << result.err;
        }
    }
}

} // namespace
} // namespace fa2test
