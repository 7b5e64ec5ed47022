// How the program's code, run inside fa2, names a folder of the host.
#pragma once

#include <filesystem>
#include <string>

// The path by which the program's code names a host folder, ending in a
// backslash, short enough for its buffers: on POSIX the layer's drive
// `letter` mapped to the folder ("T:\"); on Windows the folder's own path in
// the ANSI code page, its short form when the long one does not convert.
// Throws ToolError naming the folder when there is none.
std::string ProgramFolder(char letter, const std::filesystem::path& folder);

// The platform as at the start of a run of the program's code: on POSIX the
// layer's process state (no file open, no drive mapped); nothing on Windows.
void ResetProgramPlatform();
