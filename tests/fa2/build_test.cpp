// fa2 build, and list/extract/test given an UPDATE.EXE, on stubs made by the
// test image builder.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include "archive/crc32.h"

#include <algorithm>
#include <functional>

namespace fa2test {
namespace {

class BuildTest : public ToolTest {
  public:
    // Public, for the arrangements of the refusal table.
    using ToolTest::Path;
    using ToolTest::SavePackage;
    // A stub (dialog 101 and the manifest, no package) saved as stub.exe.
    std::string SaveStub(petest::TestImageOptions options = {}) {
        if (options.resources.empty()) {
            options.resources = petest::ProgramResources();
        }
        WriteBytes(Path("stub.exe"), petest::BuildTestImage(options));
        return Path("stub.exe").string();
    }
    // A folder of member files with the given contents.
    std::string MakeFolder(const std::vector<std::pair<std::string, std::string>>& files) {
        std::filesystem::create_directories(Path("update"));
        for (const auto& [name, content] : files) {
            WriteBytes(Path("update") / name, Bytes(content));
        }
        return Path("update").string();
    }
    std::vector<std::string> ListedNames(const std::string& file) {
        const ToolResult listed = Run({"list", file});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::vector<std::string> names;
        for (const auto& row : ListRows(listed.out)) {
            names.push_back(row.at(0));
        }
        return names;
    }
};

const std::vector<std::pair<std::string, std::string>> DemoFiles = {
    {"b.txt", "bee"},
    {"UPDATE.INI", "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GAME\r\n"
                   "GameDir=GAME\r\n[UPDATE]\r\nRequiredDiskSpace=1000\r\nUpdateFile00=A.PAK\r\n"
                   "UpdateFile01=a2.txt\r\nUpdateFile02=b.txt\r\n"},
    {"A.PAK", "pack pack pack"},
    {"a2.txt", "lower lower lower lower lower lower"},
    {Utf8(u8"ＡＢ.TXT"), "wide"}};

TEST_F(BuildTest, AFolderBecomesAnImageThatListExtractAndTestRead) {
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
    const auto rows = ListRows(Run({"list", "out.exe"}).out);
    EXPECT_EQ(rows.at(1).at(3), "stored");
    EXPECT_EQ(rows.at(2).at(3), "compressed");

    const ToolResult tested = Run({"test", "out.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    for (const char* line : {"image: PE32\n", "image: integrity record matches",
                             "image: PE checksum matches", "image: not signed", "OK, 5 members"}) {
        EXPECT_NE(tested.out.find(line), std::string::npos) << line << "\n" << tested.out;
    }
    const ToolResult extracted = Run({"extract", "out.exe", "-C", "x"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const auto& [name, content] : DemoFiles) {
        EXPECT_EQ(ReadBytes(Path("x") / name), Bytes(content)) << name;
    }
}

TEST_F(BuildTest, TheSameInputsGiveTheSameBytesAndAPackageGivesThemToo) {
    const std::string folder = MakeFolder(DemoFiles);
    const std::string stub = SaveStub();
    ASSERT_EQ(Run({"build", "one.exe", folder, "--stub", stub}).exitCode, 0);
    ASSERT_EQ(Run({"build", "two.exe", folder, "--stub", stub}).exitCode, 0);
    EXPECT_EQ(ReadBytes(Path("one.exe")), ReadBytes(Path("two.exe")));
    // The image as SOURCE and as stub: the package is carried over unchanged.
    ASSERT_EQ(Run({"build", "three.exe", "one.exe", "--stub", "two.exe"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(Path("one.exe")), ReadBytes(Path("three.exe")));
}

TEST_F(BuildTest, AllowLintErrorsBuildsPastThemNamingEach) {
    const std::string folder = MakeFolder(DemoFiles);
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
    EXPECT_EQ(Run({"test", "out.exe"}).exitCode, 0);
}

TEST_F(BuildTest, LintReadsAFolderAndAnImageAsBuildDoes) {
    const std::string folder = MakeFolder(DemoFiles);
    ASSERT_EQ(Run({"build", "out.exe", folder, "--stub", SaveStub()}).exitCode, 0);
    for (const std::string& source : {folder, std::string("out.exe")}) {
        const ToolResult linted = Run({"lint", source});
        EXPECT_EQ(linted.exitCode, 0) << source << "\n" << linted.err;
        EXPECT_NE(linted.err.find("fa2: " + source + ": member \"" + Utf8(u8"ＡＢ.TXT") +
                                  "\": warning: no entry writes it"),
                  std::string::npos)
            << source << "\n"
            << linted.err;
    }
}

TEST_F(BuildTest, PlanReadsAnImageAsItsPackage) {
    const std::string folder = MakeFolder(DemoFiles);
    ASSERT_EQ(Run({"build", "out.exe", folder, "--stub", SaveStub()}).exitCode, 0);
    ASSERT_EQ(Run({"create", "same.fa2", Path("update/UPDATE.INI").string(),
                   Path("update/A.PAK").string(), Path("update/a2.txt").string(),
                   Path("update/b.txt").string()})
                  .exitCode,
              0);
    const ToolResult fromImage = Run({"plan", "out.exe", "--mode", "1"});
    const ToolResult fromPackage = Run({"plan", "same.fa2", "--mode", "1"});
    ASSERT_EQ(fromImage.exitCode, 0) << fromImage.err;
    EXPECT_NE(fromImage.out.find("CompanyName"), std::string::npos) << fromImage.out;
    EXPECT_NE(fromImage.out.find("Maker"), std::string::npos) << fromImage.out;
    EXPECT_EQ(fromImage.out, fromPackage.out);
}

TEST_F(BuildTest, APe32PlusStubIsTheSixtyFourBitTestBuild) {
    petest::TestImageOptions options;
    options.pe32Plus = true;
    const ToolResult built =
        Run({"build", "out.exe", MakeFolder(DemoFiles), "--stub", SaveStub(options)});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const ToolResult tested = Run({"test", "out.exe"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_NE(tested.out.find("PE32+ (the 64-bit test build"), std::string::npos) << tested.out;
}

struct Refusal {
    const char* name;
    std::function<std::vector<std::string>(BuildTest&)> arrange; // the arguments after OUT
    std::vector<std::string> messages;                           // each must appear on stderr
};

TEST_F(BuildTest, RefusalsNameTheCauseAndLeaveTheOutputAlone) {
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
        {"subfolder",
         [](BuildTest& test) {
             const std::string folder = test.MakeFolder(DemoFiles);
             std::filesystem::create_directories(test.Path("update") / "sub");
             return std::vector<std::string>{folder, "--stub", test.SaveStub()};
         },
         {"update/sub: is a subfolder", "1 entry cannot be a member"}},
        {"long and unconvertible names",
         [](BuildTest& test) {
             const std::string folder = test.MakeFolder(DemoFiles);
             WriteBytes(test.Path("update") / "FIFTEEN_BYTES.X", Bytes("x"));
             WriteBytes(test.Path("update") / Utf8(u8"\u00e9t\u00e9.txt"), Bytes("x"));
             return std::vector<std::string>{folder, "--stub", test.SaveStub()};
         },
         {"FIFTEEN_BYTES.X: the name \"FIFTEEN_BYTES.X\" takes 15 bytes",
          "cannot be written in code page 932", "2 entries cannot be a member"}},
        {"signed stub",
         stubWith([](auto& o) { o.certificate = true; }),
         {"stub.exe: is already signed", "signing comes last"}},
        {"no resources",
         stubWith([](auto& o) { o.withResources = false; }),
         {"stub.exe: has no resource section"}},
        {"writable section after the resources",
         stubWith([](auto& o) { o.writableAfterResources = true; }),
         {"stub.exe: section \".late\" follows the resource section"}},
        {"not PE",
         [](BuildTest& test) {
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
             PlainEntryOf(package, 0).Size += 5; // the block decodes to fewer bytes
             return std::vector<std::string>{test.SavePackage(package), "--stub", test.SaveStub()};
         },
         {"pkg.fa2: member A.TXT:"}},
    };
    for (const Refusal& refusal : cases) {
        std::filesystem::remove_all(Path("update"));
        WriteBytes(Path("out.exe"), Bytes("previous"));
        std::vector<std::string> arguments{"build", "out.exe"};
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
    const DWORD crc = Crc32(package.data(), static_cast<DWORD>(package.size()));
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
            static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
}

TEST_F(BuildTest, TestReportsWhatTheImageCarries) {
    const std::vector<uint8_t> package = WritePackage(
        {Member("UPDATE.INI", "[SETUP]\r\n", true), Member("A.PAK", "data", false)}, false);
    std::vector<uint8_t> flipped = package;
    flipped[17] ^= 0x01;
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int exitCode;
        std::string expected; // on stdout when 0, on stderr when 1
    };
    const Case cases[] = {
        {"signed", ImageWith(package, true, RecordOf(package)), 0,
         "image: an Authenticode signature is attached (64 bytes"},
        {"no record", ImageWith(package, false, std::nullopt), 0, "image: no integrity record"},
        // The program runs a package with an empty record unchecked.
        {"empty record", ImageWith(package, false, std::vector<uint8_t>{}), 0,
         "image: an empty integrity record (\"UPDATE\" 103): the program runs the package "
         "unchecked"},
        {"flipped package byte", ImageWith(flipped, false, RecordOf(package)), 1,
         "the package does not match its integrity record"},
        {"short record", ImageWith(package, false, std::vector<uint8_t>{1, 2}), 1,
         "the integrity record \"UPDATE\" 103 holds 2 bytes, not 4"},
    };
    for (const Case& test : cases) {
        WriteBytes(Path("UPDATE.EXE"), test.image);
        const ToolResult result = Run({"test", "UPDATE.EXE"});
        EXPECT_EQ(result.exitCode, test.exitCode) << test.name << "\n" << result.out << result.err;
        const std::string& text = test.exitCode == 0 ? result.out : result.err;
        EXPECT_NE(text.find(test.expected), std::string::npos) << test.name << "\n" << text;
        EXPECT_EQ(ListedNames("UPDATE.EXE"), (std::vector<std::string>{"UPDATE.INI", "A.PAK"}))
            << test.name;
    }
    // Where start-up refuses the package, lint and plan say so and stop there.
    WriteBytes(Path("UPDATE.EXE"), ImageWith(flipped, false, RecordOf(package)));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"lint", "UPDATE.EXE"},
          std::vector<std::string>{"plan", "UPDATE.EXE", "--mode", "1"}}) {
        const ToolResult result = Run(command);
        EXPECT_EQ(result.exitCode, 1) << command[0];
        EXPECT_EQ(result.err, "fa2: UPDATE.EXE: the package does not match its integrity record: "
                              "the updater stops at start-up with \"UPDATE.FA2 is damaged\"\n")
            << command[0];
    }
    // A broken PE checksum is a finding too.
    std::vector<uint8_t> image = ImageWith(package, false, RecordOf(package));
    image[petest::TestOptionalHeader + 64] ^= 0x01;
    WriteBytes(Path("UPDATE.EXE"), image);
    const ToolResult result = Run({"test", "UPDATE.EXE"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("fa2: UPDATE.EXE: the PE checksum is"), std::string::npos)
        << result.err;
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
    hugeOffset[0x3C + 3] = 0x7F; // PE header far beyond the end
    std::vector<uint8_t> noPe = image;
    noPe[petest::TestPeOffset] = 'X';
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
