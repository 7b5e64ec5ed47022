// fa2's command line as a whole: the short list of commands, and one set of
// exit codes for every command (0 done, 1 the input has a problem, 2 usage).
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fa2test {
namespace {

// Each test calls Run, which gives back a ToolResult holding the tool's exit code and the text it
// wrote to out and err.
class CliTest : public ToolTest {};

TEST_F(CliTest, HelpIsAShortListWithBuildAndDiffFirst) {
    const ToolResult help = Run({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    std::istringstream lines(help.out);
    std::vector<std::string> commands;
    size_t count = 0;
    bool inList = false;
    // count adds up every line of the help, so the 24-line limit covers the whole text and not
    // only the list. The list starts at the "Subcommands:" line and ends at the first empty line.
    for (std::string line; std::getline(lines, line); ++count) {
        if (line == "Subcommands:") {
            inList = true;
        } else if (line.empty()) {
            inList = false;
        } else if (inList) {
            // A list line is read as two spaces of indent, then the command name up to the next
            // space, so "  build  ..." gives "build". If no space follows the name, find returns
            // npos and substr keeps the rest of the line.
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
            EXPECT_LE(line.size(), 100u) << line;
        }
    }
    EXPECT_LE(count, 24u) << help.out;
    // Vector equality checks both the names and their order, so build and diff must be listed
    // first.
    EXPECT_EQ(commands, (std::vector<std::string>{"build", "diff", "lint", "plan", "test", "list",
                                                  "extract", "create", "setup-check"}));
    EXPECT_NE(help.out.find("Exit codes, the same for every command: 0 done"), std::string::npos);
}

TEST_F(CliTest, EveryCommandHasHelpAndTheSameExitCodes) {
    struct Command {
        std::string name;
        std::vector<std::string> missingInput; // arguments naming files that are not there
    };
    // Each missingInput is an argument list that passes the usage checks but names files that are
    // absent, so the run must end with 1 and not 2.
    const Command commands[] = {
        {"build", {"out.exe", "none"}}, {"diff", {"none", "none2", "OUT"}},
        {"lint", {"none.ini"}},         {"plan", {"none.ini", "--mode", "1"}},
        {"test", {"none.fa2"}},         {"list", {"none.fa2"}},
        {"extract", {"none.fa2"}},      {"create", {"out.fa2", "none.txt"}},
        {"setup-check", {"none.ini"}},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        const ToolResult help = Run({command.name, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("Usage: fa2 " + command.name), std::string::npos) << help.out;

        // An unknown option and a command with no arguments are both usage errors.
        EXPECT_EQ(Run({command.name, "--no-such-option"}).exitCode, 2);
        EXPECT_EQ(Run({command.name}).exitCode, 2);

        std::vector<std::string> arguments = {command.name};
        arguments.insert(arguments.end(), command.missingInput.begin(), command.missingInput.end());
        const ToolResult missing = Run(arguments);
        EXPECT_EQ(missing.exitCode, 1) << missing.err;
        // rfind at position 0 succeeds only when err begins with "fa2: ".
        EXPECT_EQ(missing.err.rfind("fa2: ", 0), 0u) << missing.err;
        // After a failed run the test folder must still be empty, so no output or partial file may
        // be left behind.
        EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{}) << "written";
    }
}

} // namespace
} // namespace fa2test
