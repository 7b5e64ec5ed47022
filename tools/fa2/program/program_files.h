// The files that fa2 hands to the updater's own code (plan, lint): a scratch
// folder that the program's code can name, holding UPDATE.INI and SETUP.INI
// where the program reads them, and the package opened as the program opens
// it.
#pragma once

#include "archive/package.h"
#include "tools/fa2/host/program_folder.h"
#include "updater/update_description.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh host folder under the temporary folder, removed with everything in
// it, that the program's code names through ProgramFolder (drive T: on
// POSIX). Made after StartProgramRun, which unmaps every drive.
class ScratchDrive {
  public:
    ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;
    ~ScratchDrive();

    // Writes the bytes as the file name (a plain name) in the drive's root;
    // throws ToolError when it cannot.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // The bytes of the plain name in the drive's root, as the program's code
    // left them there; throws ToolError when it cannot be read.
    std::vector<uint8_t> Read(const std::string& name) const;
    // The program's path of the plain name in the folder.
    std::string ProgramPath(const std::string& name) const;

  private:
    std::filesystem::path folder_;
    std::string root_;
};

// Opens the package as the program opens its resource: PackageImage points at
// the bytes, which must outlive it, and PackageDirectory is the opened
// directory (freed by ReleasePackage). false when OpenPackage refuses it;
// *result tells why.
bool OpenProgramPackage(const std::vector<uint8_t>& package, PackageOpenResult* result);

// Extracts the package's "UPDATE.INI" into the scratch folder as start-up
// does and points UpdateIniPath at it. false after the program's message.
bool ExtractUpdateIni(const ScratchDrive& drive);

// Places the bytes of an UPDATE.INI file in the scratch folder and points
// UpdateIniPath at it.
void PlaceUpdateIni(const ScratchDrive& drive, const std::vector<uint8_t>& bytes);

// Copies the SETUP.INI file at path into the scratch folder and points SetupIniPath
// at it; throws ToolError naming path when it cannot be read.
void PlaceSetupIni(const ScratchDrive& drive, const std::string& path);

// The key name of a list's entry: "UpdateFile03", "CopyFile00".
std::string ListKeyName(EntryList list, int number);

// Index in PackageDirectory of the member that extraction finds for the
// name (FindPackageMember), or none.
std::optional<size_t> ProgramMemberIndex(const char* name);
