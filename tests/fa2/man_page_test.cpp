// docs/fa2.1.md, the manual page fa2(1), held to what fa2 --help and each
// command's --help print: every command has its section, every option its
// entry with the same argument name, every synopsis line is the command's
// usage line, and the page names no command or option that fa2 lacks.
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace fa2test {
namespace {

// An option's names ("-j", "--jobs") with the name of its argument ("N"),
// empty for a flag.
using Options = std::map<std::string, std::string>;

struct Help {
    std::string usage;                    // "fa2 build [OPTIONS] OUT SOURCE"
    Options options;                      // from "Options:"
    std::vector<std::string> subcommands; // from "Subcommands:"
};

// Splits text into lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Reads CLI11's help: the usage line, and the lines of the "Options:" and
// "Subcommands:" blocks, each "  NAMES [TYPE [REQUIRED|...]]  description".
Help ReadHelp(const std::string& text) {
    Help help;
    std::string block;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("Usage: ", 0) == 0) {
            help.usage = line.substr(7);
        } else if (line.empty()) {
            block.clear();
        } else if (line.back() == ':' && line[0] != ' ') {
            block = line;
        } else if (!block.empty() && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            // What stands before the description, which begins after a run of
            // blanks.
            const size_t end = line.find("  ", 2);
            std::istringstream words(line.substr(2, end == std::string::npos ? end : end - 2));
            std::string names;
            std::string type;
            words >> names >> type;
            if (block == "Subcommands:") {
                help.subcommands.push_back(names);
            } else if (block == "Options:") {
                // A check's description may follow the type after a colon.
                type = type.substr(0, type.find(':'));
                std::istringstream each(names);
                for (std::string name; std::getline(each, name, ',');) {
                    help.options[name] = type;
                }
            }
        }
    }
    return help;
}

// The page as its level-one sections ("# COMMANDS") and the commands'
// level-two sections ("## build"), each as its lines.
struct Page {
    std::map<std::string, std::vector<std::string>> sections;
    std::map<std::string, std::vector<std::string>> commands;
};

Page ReadPage() {
    Page page;
    std::ifstream file(FA2_MAN_PAGE);
    std::vector<std::string>* lines = nullptr;
    std::string section;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("# ", 0) == 0) {
            section = line.substr(2);
            lines = &page.sections[section];
        } else if (line.rfind("## ", 0) == 0 && section == "COMMANDS") {
            lines = &page.commands[line.substr(3)];
        } else if (lines != nullptr) {
            lines->push_back(line);
        }
    }
    return page;
}

// The options a part of the page defines: each term of a definition list
// (a line followed by ": ") that begins with an option, "**-j**, **--jobs**
// *N*", gives its bold names with the italic argument name.
Options PageOptions(const std::vector<std::string>& lines) {
    Options options;
    const std::regex bold("\\*\\*(-[^*]+)\\*\\*");
    const std::regex italic("(^|[^*])\\*([^*]+)\\*($|[^*])");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("**-", 0) != 0 || lines[i + 1].rfind(":   ", 0) != 0) {
            continue;
        }
        std::smatch argument;
        const std::string type =
            std::regex_search(lines[i], argument, italic) ? argument[2].str() : "";
        for (std::sregex_iterator name(lines[i].begin(), lines[i].end(), bold), end; name != end;
             ++name) {
            options[(*name)[1]] = type;
        }
    }
    return options;
}

// A synopsis line as it reads once set: "**fa2 build** [*OPTIONS*] *OUT*" is
// "fa2 build [OPTIONS] OUT".
std::string Plain(std::string line) {
    std::erase(line, '*');
    return line;
}

// The line of a command's section that shows its synopsis.
std::string PageSynopsis(const std::vector<std::string>& lines, const std::string& command) {
    for (const std::string& line : lines) {
        if (line.rfind("**fa2 " + command + "**", 0) == 0) {
            return line;
        }
    }
    return "";
}

using ManPageTest = ToolTest;

TEST_F(ManPageTest, ShowsEveryCommandAndOptionThatHelpShows) {
    const Page page = ReadPage();
    ASSERT_FALSE(page.commands.empty()) << FA2_MAN_PAGE << ": no command sections";

    const ToolResult tool = Run({"--help"});
    ASSERT_EQ(tool.exitCode, 0);
    const Help help = ReadHelp(tool.out);
    ASSERT_FALSE(help.subcommands.empty()) << tool.out;
    EXPECT_EQ(PageOptions(page.sections.at("OPTIONS")), help.options) << "fa2 --help";

    std::vector<std::string> synopsis;
    for (const std::string& line : page.sections.at("SYNOPSIS")) {
        if (line.rfind("| ", 0) == 0) {
            synopsis.push_back(line.substr(2));
        }
    }
    for (const std::string& command : help.subcommands) {
        SCOPED_TRACE("fa2 " + command + " --help");
        const auto section = page.commands.find(command);
        if (section == page.commands.end()) {
            ADD_FAILURE() << FA2_MAN_PAGE << ": no section \"## " << command << "\"";
            continue;
        }
        const ToolResult result = Run({command, "--help"});
        ASSERT_EQ(result.exitCode, 0);
        const Help commandHelp = ReadHelp(result.out);
        ASSERT_FALSE(commandHelp.options.empty()) << result.out;

        // The synopsis, in the command's section and in SYNOPSIS, reads as
        // the usage line: the same operands in the same order.
        const std::string line = PageSynopsis(section->second, command);
        EXPECT_EQ(Plain(line), commandHelp.usage);
        EXPECT_TRUE(std::ranges::find(synopsis, line) != synopsis.end())
            << "SYNOPSIS lacks " << line;
        EXPECT_EQ(PageOptions(section->second), commandHelp.options);
    }

    // And no section for a command that fa2 does not have.
    for (const auto& [command, lines] : page.commands) {
        EXPECT_TRUE(std::ranges::find(help.subcommands, command) != help.subcommands.end())
            << FA2_MAN_PAGE << ": a section for \"" << command << "\", which fa2 lacks";
    }
}

} // namespace
} // namespace fa2test
