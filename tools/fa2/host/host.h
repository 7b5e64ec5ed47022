// What fa2 needs from its operating system beyond standard C++: each piece
// has a POSIX form (posix/) and a Windows form (windows/), and CMake builds
// the one for the target.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The command line as UTF-8 (on Windows read from the wide command line, so
// that names outside the ANSI code page survive).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// fa2 writes UTF-8 to std::cout, std::cerr and std::clog. On Windows a
// stream that is a console is shown as UTF-16 (WriteConsoleW), whatever the
// console's code page; one redirected to a file or a pipe gets the UTF-8
// bytes, as on POSIX, where this does nothing. Called once, first.
void UseUtf8Output();

// The path of a UTF-8 file name (the form of every name fa2 takes and
// prints; std::filesystem::path::string() gives it back). On Windows a
// path made from a plain std::string would read it in the C locale instead.
std::filesystem::path PathFromUtf8(const std::string& utf8);

// The other way: a path's name in the form fa2 takes and prints (on POSIX
// the bytes as the host gives them, which need not be UTF-8; on Windows
// UTF-8 from the wide name).
std::string Utf8FromPath(const std::filesystem::path& path);

// Makes a new folder in parent named prefix and a six-digit count, the
// first count whose name is free, and returns it. Throws ToolError naming
// parent and what it was for when none can be made.
std::filesystem::path MakeFreshFolder(const std::filesystem::path& parent,
                                      const std::string& prefix, const std::string& purpose);

// Folders where an installed fa2 keeps UPDATE-STUB.EXE, in the order looked
// at: the executable's own folder (the zip's layout, or a copy of fa2 beside
// a stub), then ../share/fa2/ beside it (the Debian package's). Empty when
// the executable cannot be found.
std::vector<std::filesystem::path> InstalledStubFolders();

// Standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

// Runs a command line through the host's shell (/bin/sh, or cmd.exe) and
// returns its exit code; -1 when it could not run or did not exit.
int RunShellCommand(const std::string& utf8Command);

// A path quoted for that shell as one word.
std::string ShellQuoted(const std::string& utf8Path);

// This process's id.
unsigned ProcessId();

// Seconds on a clock that only goes forward, for rates.
double MonotonicSeconds();

// The name matches the shell pattern ('*', '?', '[...]', '\' quoting), byte
// by byte, as fnmatch(3) with no flags matches it.
bool GlobMatches(const std::string& pattern, const std::string& name);
