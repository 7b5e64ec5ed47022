// The conformance tables of the Win32 layer: each call family runs its
// cases against whatever platform the program was built for and prints one
// line per case, "family/case<TAB>observed". run.sh runs the native build
// (the posix layer) and the Windows build (under Wine) and compares the two
// outputs line by line. Named on the command line, only those families run
// (the ones that hold whatever the ANSI code page, in the other locales).
//
// Observed texts hold only what must agree: results, GetLastError after a
// failure, byte counts, attributes, file contents. What legitimately differs
// (absolute paths, figures of the host's disk) is printed as relations.
#pragma once

#include "platform/win32.h"

#include <filesystem>
#include <string>

namespace conformance {

// ---- Set-up: one file per platform (setup_posix.cpp, setup_windows.cpp) ----

// Makes the scratch folder and whatever the platform needs to reach it.
void SetUp();
// Removes the scratch folder and the registry key of the registry family.
void TearDown();
// Empties the scratch folder; each case starts from it.
void ClearScratch();
// Windows path of a path relative to the scratch folder ("" for the folder).
std::string WinPath(const std::string& relative);
// Host path of the same entry, for laying out files and reading them back.
std::filesystem::path HostPath(const std::string& relative);
// Root of the drive that holds the scratch folder, "X:\".
std::string ScratchDriveRoot();
// A drive letter root that names no drive.
std::string MissingDriveRoot();
// Makes a host file read-only or writable again, outside the calls under test.
void SetHostReadOnly(const std::string& relative, bool readOnly);
// Last-write time of a host file in 100 ns units since 1970, -1 when unknown.
long long HostWriteTime(const std::string& relative);
// HKEY_CURRENT_USER values written outside the calls under test.
void SetRegistryString(const std::string& key, const std::string& name, const std::string& value);
void SetRegistryDword(const std::string& key, const std::string& name, DWORD value);
// The key under HKEY_CURRENT_USER that the registry family uses.
constexpr const char* RegistryKey = "Software\\FA2Conformance\\Game";

// ---- Helpers shared by the families (runner.cpp) ----

void Print(const char* family, const std::string& name, const std::string& observed);
// Writes a host file below the scratch folder, making its folders.
void PutFile(const std::string& relative, const std::string& contents);
void MakeFolder(const std::string& relative);
// Contents of a host file, or "<none>" when it does not exist.
std::string FileText(const std::string& relative);
// Bytes as text: printable ASCII as is, everything else as \xNN.
std::string Escape(const std::string& bytes);
std::string Hex(unsigned long value);
// "err=N" with GetLastError().
std::string LastError();
// The files and folders below a scratch folder, sorted: "name(size)" for
// a file, "name/" for a folder, "+ro" after a read-only entry.
std::string Listing(const std::string& relative);
// The stepping cases of the strings family with next (CharNextA, or
// CharNextExA for code page 932), as lines of family.
void PrintSteps(const char* family, const char* (*next)(const char*));

// ---- The families ----

void RunFiles();
void RunSharing();
void RunAttributes();
void RunDeleteMove();
void RunTemp();
void RunProfile();
void RunProfileBytes();
void RunCp932();
void RunStrings();
void RunFormat();
void RunDisk();
void RunShell();
void RunRegistry();

} // namespace conformance
