// Running a console program in a console of its own and reading what it
// shows there.
#pragma once

#include <string>
#include <vector>

// Runs the command line in a new console wide enough that no line wraps,
// waits for it, and writes the console's rows up to the cursor as UTF-8
// lines, trailing blanks removed, to output. The exit code is the
// program's, or -1 when it could not be run.
int RunInConsole(const std::wstring& output, const std::vector<std::wstring>& command);
