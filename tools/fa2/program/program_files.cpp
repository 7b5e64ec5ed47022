#include "tools/fa2/program/program_files.h"

#include "archive/extract.h"
#include "common/records.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/package/package_file.h"

#include <cstring>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr char DriveLetter = 'T';

} // namespace

ScratchDrive::ScratchDrive() {
    std::random_device random;
    std::string name = "fa2-scratch-";
    name += std::to_string(random());
    folder_ = fs::temp_directory_path() / name;
    fs::create_directories(folder_);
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

std::string ScratchDrive::ProgramPath(const std::string& name) const {
    return root_ + name;
}

bool IsPackage(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "FA2", 4) == 0;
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
