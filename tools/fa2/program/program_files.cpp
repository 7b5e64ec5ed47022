#include "tools/fa2/program/program_files.h"

#include "archive/extract.h"
#include "common/records.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/package_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr char DriveLetter = 'T';

} // namespace

// A folder of this drive's own, named by the process and a count: a name
// that another process or an earlier drive still holds is passed by, and
// every name has the same length, so that a run reads the same paths.
ScratchDrive::ScratchDrive() {
    // One length of name for every run, so that the paths a run reads do too.
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "fa2-scratch-%010u-", ProcessId());
    folder_ = MakeFreshFolder(fs::temp_directory_path(), prefix, "for the scratch files");
    try {
        root_ = ProgramFolder(DriveLetter, folder_);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw;
    }
}

ScratchDrive::~ScratchDrive() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void ScratchDrive::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path to = folder_ / name;
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw ToolError(to.string(), "cannot write the scratch copy");
    }
}

std::vector<uint8_t> ScratchDrive::Read(const std::string& name) const {
    return ReadWholeFile((folder_ / name).string());
}

std::string ScratchDrive::ProgramPath(const std::string& name) const {
    return root_ + name;
}

bool OpenProgramPackage(const std::vector<uint8_t>& package, PackageOpenResult* result) {
    PackageImage.Data = package.data();
    PackageImage.Length = static_cast<DWORD>(package.size());
    PackageDirectory = OpenPackage(package.data(), PackageImage.Length, result);
    return PackageDirectory != nullptr;
}

bool ExtractUpdateIni(const ScratchDrive& drive) {
    lstrcpyA(UpdateIniPath, drive.ProgramPath(UpdateIniName).c_str());
    return ExtractPackageMember(UpdateIniName, UpdateIniPath) != 0;
}

void PlaceUpdateIni(const ScratchDrive& drive, const std::vector<uint8_t>& bytes) {
    drive.Write(UpdateIniName, bytes);
    lstrcpyA(UpdateIniPath, drive.ProgramPath(UpdateIniName).c_str());
}

void PlaceSetupIni(const ScratchDrive& drive, const std::string& path) {
    drive.Write(SetupIniName, ReadWholeFile(path));
    lstrcpyA(SetupIniPath, drive.ProgramPath(SetupIniName).c_str());
}

std::string ListKeyName(EntryList list, int number) {
    char key[TextBufferSize];
    FormatListKey(key, list, number);
    return key;
}

std::optional<size_t> ProgramMemberIndex(const char* name) {
    ULONGLONG offset = 0;
    const PackageEntry* entry = FindPackageMember(PackageDirectory, name, &offset);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return static_cast<size_t>(entry - PackageEntries(PackageDirectory));
}
