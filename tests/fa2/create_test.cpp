// fa2 create, checked through the package it writes and a round trip.
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace fa2test {
namespace {

using CreateTest = ToolTest;

// The fixed seed gives the same bytes on every run, so packages built from them can be compared
// byte for byte. static_cast keeps only the low eight bits of each mt19937 output. Bytes like
// these do not shrink under compression.
std::string RandomBytes(size_t count) {
    std::mt19937 generator(1234);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

TEST_F(CreateTest, RoundTripKeepsBytesAndTimes) {
    struct Input {
        std::string name;
        std::string content;
        timespec modified;
    };
    // text has 200 lines that cycle through seven forms and end in CRLF, so it compresses well.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "line " + std::to_string(i % 7) + " of the update description\r\n";
    }
    // The nanosecond parts test rounding and the listed form. 123456789 keeps 1234567 hundreds of
    // nanoseconds. 500000000 keeps a single digit. 0 has no fraction at all. EMPTY.TXT covers a
    // zero-length member.
    const std::vector<Input> inputs = {
        {"UPDATE.INI", text, {1714566896, 123456789}},
        {"DATA.BIN", RandomBytes(5000), {946684799, 0}},
        {"EMPTY.TXT", "", {1714566896, 500000000}},
    };
    std::vector<std::string> arguments = {"create", "out.fa2"};
    std::filesystem::create_directory(Path("in"));
    for (const Input& input : inputs) {
        WriteBytes(Path("in") / input.name, Bytes(input.content));
        SetModificationTime(Path("in") / input.name, input.modified);
        // The arguments carry the "in/" prefix, but extract writes each member straight under out
        // by its base name.
        arguments.push_back("in/" + input.name);
    }
    ToolResult created = Run(arguments);
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "");

    ToolResult extracted = Run({"extract", "out.fa2", "-C", "out"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    // FolderEntries returns names in sorted order, not in input order.
    EXPECT_EQ(FolderEntries(Path("out")),
              (std::vector<std::string>{"DATA.BIN", "EMPTY.TXT", "UPDATE.INI"}));
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(ReadBytes(Path("out") / input.name), Bytes(input.content));
        const timespec modified = ModificationTime(Path("out") / input.name);
        // Seconds come back exactly. The fraction is cut down to 100-nanosecond steps, so
        // 123456789 becomes 123456700.
        EXPECT_EQ(modified.tv_sec, input.modified.tv_sec);
        // FILETIME keeps 100-nanosecond steps.
        EXPECT_EQ(modified.tv_nsec, input.modified.tv_nsec / 100 * 100);
    }

    ToolResult listed = Run({"list", "out.fa2"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Judging by these checks, each row has five fields: name, size, packed size, form, and time.
    // The packed size is checked on its own below.
    const std::vector<std::vector<std::string>> rows = ListRows(listed.out);
    ASSERT_EQ(rows.size(), 3u) << listed.out;
    // Each expected row holds name, size, form and time. The time is printed with up to seven
    // fractional digits, and trailing zeros are dropped: 123456789 ns prints as .1234567,
    // 500000000 ns as .5, and 0 with no fraction.
    const std::vector<std::vector<std::string>> expected = {
        {"UPDATE.INI", std::to_string(text.size()), "compressed", "2024-05-01T12:34:56.1234567Z"},
        {"DATA.BIN", "5000", "stored", "1999-12-31T23:59:59Z"},
        {"EMPTY.TXT", "0", "stored", "2024-05-01T12:34:56.5Z"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u) << listed.out;
        EXPECT_EQ(rows[i][0], expected[i][0]);
        EXPECT_EQ(rows[i][1], expected[i][1]);
        EXPECT_EQ(rows[i][3], expected[i][2]);
        EXPECT_EQ(rows[i][4], expected[i][3]);
    }
    // The repetitive text compresses; random bytes and an empty member (whose
    // block would be its end marker alone) would not shrink, so they are
    // stored as they are.
    EXPECT_LT(std::stoul(rows[0][2]), text.size() / 4);
    EXPECT_EQ(rows[1][2], "5000");
    EXPECT_EQ(rows[2][2], "0");

    ToolResult tested = Run({"test", "out.fa2"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    // test must accept the package and report OK.
    EXPECT_NE(tested.out.find("OK"), std::string::npos);
}

// All four members are 300 bytes of 'x' and would compress, so only the --store patterns decide
// which stay plain. Repeated --store options add up. "*.PAK" matches A.PAK and also C.pak, because
// case is ignored. "D.*" matches D.DAT, and B.INI is left compressed.
TEST_F(CreateTest, StoreGlobsKeepMatchingMembersPlain) {
    for (const char* name : {"A.PAK", "B.INI", "C.pak", "D.DAT"}) {
        WriteBytes(Path(name), Bytes(std::string(300, 'x')));
    }
    ToolResult created = Run({"create", "out.fa2", "A.PAK", "B.INI", "C.pak", "D.DAT", "--store",
                              "*.PAK", "--store", "D.*"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    ToolResult listed = Run({"list", "out.fa2"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Patterns match without regard to case, as member names are matched.
    const std::vector<std::string> forms = {"stored", "compressed", "stored", "stored"};
    const std::vector<std::vector<std::string>> rows = ListRows(listed.out);
    ASSERT_EQ(rows.size(), forms.size()) << listed.out;
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u) << listed.out;
        EXPECT_EQ(rows[i][1], "300");
        EXPECT_EQ(rows[i][3], forms[i]) << rows[i][0];
        if (forms[i] == "stored") {
            EXPECT_EQ(rows[i][2], "300");
        } else {
            EXPECT_LT(std::stoul(rows[i][2]), 300u);
        }
    }
    EXPECT_EQ(Run({"test", "out.fa2"}).exitCode, 0);
}

// By default the header Flags carry DirectoryCompressed; --plain-directory sets Flags to 0.
TEST_F(CreateTest, DirectoryFormFollowsPlainDirectoryFlag) {
    WriteBytes(Path("A.TXT"), Bytes("hello hello hello"));
    struct Case {
        std::vector<std::string> extra;
        DWORD flags;
    };
    for (const Case& c : {Case{{}, DirectoryCompressed}, Case{{"--plain-directory"}, 0}}) {
        std::vector<std::string> arguments = {"create", "out.fa2", "A.TXT"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        ToolResult created = Run(arguments);
        ASSERT_EQ(created.exitCode, 0) << created.err;
        std::vector<uint8_t> package = ReadBytes(Path("out.fa2"));
        ASSERT_GE(package.size(), sizeof(PackageHeader));
        EXPECT_EQ(HeaderOf(package).Magic, PackageMagic);
        EXPECT_EQ(HeaderOf(package).Flags, c.flags);
        EXPECT_EQ(HeaderOf(package).EntryCount, 1u);
        if (c.flags == 0) {
            // With a plain directory the file ends right after one PackageEntry placed at
            // DirectoryOffset. Its name can then be read in place.
            EXPECT_EQ(package.size(), HeaderOf(package).DirectoryOffset + sizeof(PackageEntry));
            EXPECT_STREQ(PlainEntryOf(package, 0).Name, "A.TXT");
        }
        EXPECT_EQ(Run({"test", "out.fa2"}).exitCode, 0);
    }
}

// Comparing byte for byte shows the output does not depend on the thread count, or on the order in
// which workers finish.
TEST_F(CreateTest, PackageIsTheSameOnAnyNumberOfThreadsAndBestRoundTrips) {
    // Members of different sizes and kinds, so that workers finish out of
    // order; one stored, one empty.
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "entry " + std::to_string(i % 97) + " = value " + std::to_string(i % 13) + "\r\n";
    }
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"BIG.TXT", text}, {"RANDOM.BIN", RandomBytes(70000)},  {"SMALL.INI", "a=1\r\na=1\r\n"},
        {"EMPTY.DAT", ""}, {"PLAIN.PAK", text.substr(0, 5000)}, {"HALF.TXT", text.substr(40000)}};
    std::vector<std::string> files;
    for (const auto& [name, content] : inputs) {
        WriteBytes(Path(name), Bytes(content));
        SetModificationTime(Path(name), {1714566896, 0});
        files.push_back(name);
    }
    // Every call packs the same files with "--store *.PAK" and differs only in extra. It returns
    // the package bytes so they can be compared.
    auto create = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"create", out};
        arguments.insert(arguments.end(), files.begin(), files.end());
        arguments.insert(arguments.end(), {"--store", "*.PAK"});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ToolResult created = Run(arguments);
        EXPECT_EQ(created.exitCode, 0) << created.err;
        return ReadBytes(Path(out));
    };
    const std::vector<uint8_t> one = create("one.fa2", {"-j", "1"});
    // -j 1, --jobs 4 and the default thread count must all give identical bytes. --best with 1 or
    // 3 threads must also give the same bytes, and a smaller file.
    EXPECT_EQ(create("four.fa2", {"--jobs", "4"}), one);
    EXPECT_EQ(create("cores.fa2", {}), one);
    const std::vector<uint8_t> best = create("best.fa2", {"--best", "-j", "1"});
    EXPECT_EQ(create("best3.fa2", {"--best", "-j", "3"}), best);
    EXPECT_LT(best.size(), one.size());

    ToolResult tested = Run({"test", "best.fa2"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    ToolResult extracted = Run({"extract", "best.fa2", "-C", "out"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const auto& [name, content] : inputs) {
        EXPECT_EQ(ReadBytes(Path("out") / name), Bytes(content)) << name;
    }
    // Zero, a negative number, a word and an empty value are all usage errors. The message quotes
    // the refused value, for example not "two".
    for (const char* jobs : {"0", "-2", "two", ""}) {
        const ToolResult refused = Run({"create", "x.fa2", "BIG.TXT", "-j", jobs});
        EXPECT_EQ(refused.exitCode, 2) << jobs;
        EXPECT_EQ(refused.err.rfind(std::string("--jobs: N is a whole number of threads, 1 or "
                                                "more, not \"") +
                                        jobs + "\"\n",
                                    0),
                  0u)
            << refused.err;
    }
    // A refused run must not create its output.
    EXPECT_FALSE(std::filesystem::exists(Path("x.fa2")));
}

// Names on disk are UTF-8. Inside the package they are code page 932 bytes. list and extract turn
// them back into the UTF-8 names.
TEST_F(CreateTest, JapaneseNamesBecomeCodePage932AndComeBack) {
    // The second name holds 0x5C as the trail byte of two characters.
    const std::vector<std::string> hostNames = {Utf8(u8"アップ.INI"), Utf8(u8"ソフト表.txt")};
    // Plain literals are code page 932 in this build.
    const std::vector<std::string> memberNames = {"アップ.INI", "ソフト表.txt"};
    for (const std::string& name : hostNames) {
        WriteBytes(Path(name), Bytes("content of " + name));
    }
    // --plain-directory lets PlainEntryOf read each stored name straight from the file.
    ToolResult created =
        Run({"create", "out.fa2", hostNames[0], hostNames[1], "--plain-directory"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    std::vector<uint8_t> package = ReadBytes(Path("out.fa2"));
    for (size_t i = 0; i < memberNames.size(); ++i) {
        EXPECT_STREQ(PlainEntryOf(package, i).Name, memberNames[i].c_str());
    }

    ToolResult listed = Run({"list", "out.fa2"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // list starts each line with the UTF-8 name followed by a tab, and UPDATE comes first in
    // argument order.
    EXPECT_EQ(listed.out.rfind(hostNames[0] + "\t", 0), 0u) << listed.out;
    EXPECT_NE(listed.out.find("\n" + hostNames[1] + "\t"), std::string::npos) << listed.out;

    ToolResult extracted = Run({"extract", "out.fa2", "-C", "out"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const std::string& name : hostNames) {
        EXPECT_EQ(ReadBytes(Path("out") / name), Bytes("content of " + name));
    }
}

// 14 bytes is the longest name accepted. "ABCDEFGHIJ.TXT" is 10 plus 4 bytes. Five kana at two
// bytes each in code page 932, plus ".TXT", also come to 14.
TEST_F(CreateTest, FourteenByteNamesFit) {
    const std::vector<std::string> names = {"ABCDEFGHIJ.TXT", Utf8(u8"あいうえお.TXT")};
    for (const std::string& name : names) {
        WriteBytes(Path(name), Bytes("x"));
    }
    ToolResult created = Run({"create", "out.fa2", names[0], names[1]});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    ToolResult listed = Run({"list", "out.fa2"});
    const std::vector<std::vector<std::string>> rows = ListRows(listed.out);
    ASSERT_EQ(rows.size(), 2u) << listed.out;
    EXPECT_EQ(rows[0][0], names[0]);
    EXPECT_EQ(rows[1][0], names[1]);
}

// hostName is the file made on disk. problem is a phrase that the error text must contain.
struct RefusedName {
    std::string hostName;
    std::string problem;
};

// PrintTo lets gtest show the parameter as its host name in test output.
void PrintTo(const RefusedName& refused, std::ostream* out) {
    *out << refused.hostName;
}

class CreateRefusesNameTest : public ToolTest, public ::testing::WithParamInterface<RefusedName> {};

// A bad name is refused before anything is written. The run exits with 1 and names the file. No
// out.fa2 exists, and the folder holds only the two inputs, compared in sorted order as
// FolderEntries gives them.
TEST_P(CreateRefusesNameTest, LeavesNoPackage) {
    const RefusedName& refused = GetParam();
    WriteBytes(Path("GOOD.TXT"), Bytes("good"));
    WriteBytes(Path(refused.hostName), Bytes("data"));
    ToolResult created = Run({"create", "out.fa2", "GOOD.TXT", refused.hostName});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_EQ(created.err.rfind("fa2: " + refused.hostName + ": ", 0), 0u) << created.err;
    EXPECT_NE(created.err.find(refused.problem), std::string::npos) << created.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.fa2")));
    std::vector<std::string> inputs = {"GOOD.TXT", refused.hostName};
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(FolderEntries(folder_), inputs);
}

// "ABCDEFGHIJK.TXT" is 11 plus 4, so 15 bytes. Seven kana plus ".TX" is 14 plus 3, so 17. Korean
// and the emoji have no code page 932 form. A colon or a backslash inside a name is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, CreateRefusesNameTest,
    ::testing::Values(RefusedName{"ABCDEFGHIJK.TXT", "15 bytes"},
                      RefusedName{Utf8(u8"あいうえおかき.TX"), "17 bytes"},
                      RefusedName{Utf8(u8"한국어.txt"), "cannot be written in code page 932"},
                      RefusedName{Utf8(u8"😀.txt"), "cannot be written in code page 932"},
                      RefusedName{"A:B.TXT", "drive colon"},
                      RefusedName{"A\\B.TXT", "path separator"}));

// Members take base names and are compared without case. So both "DATA.TXT" and "Data.txt" clash
// with "one/Data.txt", and the error names the later file and the one that took the name first.
TEST_F(CreateTest, RefusesNamesEqualIgnoringCase) {
    std::filesystem::create_directory(Path("one"));
    std::filesystem::create_directory(Path("two"));
    WriteBytes(Path("one/Data.txt"), Bytes("1"));
    WriteBytes(Path("two/DATA.TXT"), Bytes("2"));
    WriteBytes(Path("two/Data.txt"), Bytes("3"));
    for (const char* second : {"two/DATA.TXT", "two/Data.txt"}) {
        ToolResult created = Run({"create", "out.fa2", "one/Data.txt", second});
        EXPECT_EQ(created.exitCode, 1);
        EXPECT_EQ(created.err.rfind(std::string("fa2: ") + second + ": ", 0), 0u) << created.err;
        EXPECT_NE(created.err.find("already taken by one/Data.txt"), std::string::npos)
            << created.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.fa2")));
    }
}

// The missing input is reported with the system error text. The old out.fa2 keeps its bytes, and
// no other file appears beside it.
TEST_F(CreateTest, FailedRunLeavesOldPackageAndNoTemporaryFile) {
    WriteBytes(Path("out.fa2"), Bytes("old package"));
    WriteBytes(Path("A.TXT"), Bytes("a"));
    ToolResult created = Run({"create", "out.fa2", "A.TXT", "MISSING.TXT"});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_EQ(created.err, "fa2: MISSING.TXT: cannot open: No such file or directory\n");
    EXPECT_EQ(ReadBytes(Path("out.fa2")), Bytes("old package"));
    EXPECT_EQ(FolderEntries(folder_), (std::vector<std::string>{"A.TXT", "out.fa2"}));
}

TEST_F(CreateTest, AMemberThatCannotBeReadLeavesTheOldPackageOnAnyNumberOfThreads) {
    // The output is made under a temporary name while members are read;
    // a member refused after others leaves nothing behind.
    struct Case {
        std::string bad;
        std::string problem;
    };
    std::filesystem::create_directory(Path("sub"));
    // A large random member and a mid-sized one come before the bad argument, so the bad one is
    // reached after others are read, both with one thread and with three.
    WriteBytes(Path("A.TXT"), Bytes(RandomBytes(300000)));
    WriteBytes(Path("B.TXT"), Bytes(std::string(5000, 'b')));
    for (const Case& c : {Case{"MISSING.TXT", "cannot open: No such file or directory"},
                          Case{"sub", "is a folder, not a file"}}) {
        for (const char* jobs : {"1", "3"}) {
            SCOPED_TRACE(c.bad + " -j " + jobs);
            // The old package is rewritten on each pass, so every case starts from the same file.
            WriteBytes(Path("out.fa2"), Bytes("old package"));
            ToolResult created = Run({"create", "out.fa2", "A.TXT", "B.TXT", c.bad, "-j", jobs});
            EXPECT_EQ(created.exitCode, 1);
            // err must hold exactly one line naming the bad argument, with nothing else reported.
            EXPECT_EQ(created.err, "fa2: " + c.bad + ": " + c.problem + "\n");
            EXPECT_EQ(ReadBytes(Path("out.fa2")), Bytes("old package"));
            EXPECT_EQ(FolderEntries(folder_),
                      (std::vector<std::string>{"A.TXT", "B.TXT", "out.fa2", "sub"}));
        }
    }
    // Nor does a run that succeeds leave its temporary files.
    ToolResult created = Run({"create", "out.fa2", "A.TXT", "B.TXT", "-j", "2"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(FolderEntries(folder_),
              (std::vector<std::string>{"A.TXT", "B.TXT", "out.fa2", "sub"}));
    EXPECT_EQ(Run({"test", "out.fa2"}).exitCode, 0);
}

TEST_F(CreateTest, UnwritableOutputIsReportedWithItsName) {
    WriteBytes(Path("A.TXT"), Bytes("a"));
    // The output's parent folders do not exist. The error must start with the output path as it
    // was given.
    ToolResult created = Run({"create", "no/such/folder/out.fa2", "A.TXT"});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_EQ(created.err.rfind("fa2: no/such/folder/out.fa2: ", 0), 0u) << created.err;
}

TEST_F(CreateTest, RefusesFolders) {
    std::filesystem::create_directory(Path("sub"));
    // A folder given as the only input is refused, and no package is made.
    ToolResult created = Run({"create", "out.fa2", "sub"});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_EQ(created.err, "fa2: sub: is a folder, not a file\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.fa2")));
}

} // namespace
} // namespace fa2test
