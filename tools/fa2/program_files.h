// The files that fa2 hands to the updater's own code (plan, lint): a scratch
// folder mapped as a drive of the program's run, holding UPDATE.INI and
// SETUP.INI where the program reads them, and the package opened as the
// program opens it.
#pragma once

#include "archive/package.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh host folder, removed with everything in it, mapped as drive T: of
// the program's run. Made after StartProgramRun, which unmaps every drive.
class ScratchDrive {
  public:
    ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;
    ~ScratchDrive();

    // Writes the bytes as the file name (a plain name) in the drive's root;
    // throws ToolError when it cannot.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::filesystem::path folder_;
};

// The bytes begin with the package magic.
bool IsPackage(const std::vector<uint8_t>& bytes);

// Opens the package as the program opens its resource: PackageImage points at
// the bytes, which must outlive it, and PackageDirectory is the opened
// directory (freed by ReleasePackage). false when OpenPackage refuses it.
bool OpenProgramPackage(const std::vector<uint8_t>& package);

// Extracts the package's "UPDATE.INI" to T:\UPDATE.INI as start-up does and
// points UpdateIniPath at it. false after the program's message.
bool ExtractUpdateIni();

// Places the bytes of an UPDATE.INI file at T:\UPDATE.INI and points
// UpdateIniPath at it.
void PlaceUpdateIni(const ScratchDrive& drive, const std::vector<uint8_t>& bytes);

// Copies the SETUP.INI file at path to T:\SETUP.INI and points SetupIniPath
// at it; throws ToolError naming path when it cannot be read.
void PlaceSetupIni(const ScratchDrive& drive, const std::string& path);

// Index in PackageDirectory of the member that extraction finds for the name
// (the first whose name matches without regard to case), or none.
std::optional<size_t> FindProgramMember(const char* name);
