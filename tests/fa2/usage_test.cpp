// Command-line usage: help everywhere, usage errors exit with 2.
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

namespace fa2test {
namespace {

using UsageTest = ToolTest;

// Each command's help must exit 0 and mention the given text on stdout. Some commands appear more
// than once to check different phrases. A failure message shows only the first argument.
TEST_F(UsageTest, HelpOnTheToolAndEveryCommand) {
    struct Case {
        std::vector<std::string> arguments;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "extract"},
        {{"create", "--help"}, "--plain-directory"},
        {{"create", "-h"}, "--store"},
        {{"list", "--help"}, "ISO 8601"},
        {{"extract", "--help"}, "-C"},
        {{"test", "--help"}, "PACKAGE"},
        {{"create", "--help"}, "--no-default-excludes"},
        {{"build", "--help"}, "--exclude"},
        {{"build", "--help"}, "A symbolic link is written through"},
        {{"extract", "--help"}, "other hard links to the old file keep the old bytes"},
        {{"plan", "--help"}, "a folder (read as fa2 build reads it)"},
        {{"test", "--help"}, "truncated or extended"},
    };
    for (const Case& c : cases) {
        ToolResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments[0];
        EXPECT_NE(result.out.find(c.mentions), std::string::npos) << result.out;
    }
}

TEST_F(UsageTest, VersionIsTheProjects) {
    const ToolResult result = Run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // FA2_VERSION is a string literal macro joined into the expected line.
    EXPECT_EQ(result.out, "fa2 " FA2_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

// Each malformed command line must exit 2 and write something to stderr. The final check confirms
// that no create case, even one naming out.fa2, left that file behind.
TEST_F(UsageTest, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"create"},
        {"create", "out.fa2"},
        {"create", "out.fa2", "A.TXT", "--store"},
        {"list"},
        {"list", "a.fa2", "b.fa2"},
        {"extract"},
        {"extract", "a.fa2", "--bogus"},
        {"test"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        ToolResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(result.err, "") << ::testing::PrintToString(arguments);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.fa2")));
}

TEST_F(UsageTest, BytesThatAreNotTextAreShownEscaped) {
    // A file name in another encoding, and a control character.
    ToolResult result = Run({"list", "\xFF\x83\x1B.fa2"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "fa2: \\xFF\\x83\\x1B.fa2: cannot open: No such file or directory\n");
    // CLI11 quotes the argument it did not expect.
    result = Run({"list", "a.fa2", "\xFF.fa2"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("\\xFF.fa2"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\xFF'), std::string::npos) << result.err;
}

TEST_F(UsageTest, MissingPackageIsNamedByEveryReader) {
    // Every command that reads a package reports a missing one the same way: exit 1 and exactly
    // one line naming the path as given.
    for (const char* command : {"list", "extract", "test"}) {
        ToolResult result = Run({command, "nowhere/missing.fa2"});
        EXPECT_EQ(result.exitCode, 1) << command;
        EXPECT_EQ(result.err, "fa2: nowhere/missing.fa2: cannot open: No such file or directory\n")
            << command;
    }
}

} // namespace
} // namespace fa2test
