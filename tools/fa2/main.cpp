// fa2: makes, lists, extracts and checks FA2 packages and the UPDATE.EXE
// that carries one.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/shown_text.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    UseUtf8Output();
    CLI::App app("Make and check the UPDATE.EXE of an update, and the FA2 package it carries.",
                 "fa2");
    app.require_subcommand(1);
    app.footer("Exit codes, the same for every command: 0 done, nothing wrong; 1 the input has a "
               "problem (a file refused or damaged, a lint error, an update the updater stops "
               "at), nothing written; 2 a usage error. 'fa2 COMMAND --help' tells each command "
               "in full.");
    app.set_version_flag("--version", std::string("fa2 ") + FA2_VERSION,
                         "print fa2's version and exit");
    // Arguments that begin with '/' are paths, also on Windows (where CLI11
    // would take them for options); subcommands inherit this.
    app.allow_windows_style_options(false);
    // In the order an author meets them.
    AddBuildCommand(app);
    AddDiffCommand(app);
    AddLintCommand(app);
    AddPlanCommand(app);
    AddTestCommand(app);
    AddListCommand(app);
    AddExtractCommand(app);
    AddCreateCommand(app);
    AddSetupCheckCommand(app);
    // An operand's name says what it is ("OUT", "SOURCE"); CLI11's "TEXT"
    // after it says nothing more.
    for (CLI::App* command : app.get_subcommands({})) {
        for (CLI::Option* option : command->get_options()) {
            if (option->get_positional()) {
                option->type_name("");
            }
        }
    }

    // CLI11 and every path the commands open take UTF-8.
    std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    try {
        app.parse(static_cast<int>(arguments.size()), pointers.data());
    } catch (const CLI::RuntimeError& error) {
        // A command that has already reported its problems.
        return error.get_exit_code();
    } catch (const CLI::Error& error) {
        // Help, the version, or a usage error that may quote an argument.
        std::ostringstream out;
        std::ostringstream err;
        const int code = app.exit(error, out, err);
        std::cout << ShownText(out.str());
        std::cerr << ShownText(err.str());
        return code == 0 ? 0 : 2;
    } catch (const ToolError& error) {
        PrintProblem(error.file(), error.what());
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "fa2: " << ShownText(error.what()) << '\n';
        return 1;
    }
    return 0;
}
