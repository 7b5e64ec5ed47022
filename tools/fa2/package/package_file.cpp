#include "tools/fa2/package/package_file.h"

#include "archive/format.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/pe/update_image.h"

#include <cstring>
#include <limits>

namespace {

constexpr uint64_t EntrySize = sizeof(PackageEntry);
constexpr uint64_t HeaderSize = sizeof(PackageHeader);

} // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    InputFile file(path);
    if (file.IsFolder()) {
        throw ToolError(path, "is a folder, not a file");
    }
    if (file.Size() > std::numeric_limits<uint32_t>::max()) {
        throw ToolError(path, "larger than 4 GiB, beyond what a package can hold");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t got = file.ReadSome(bytes.data() + done, bytes.size() - done);
        if (got == 0) {
            throw ToolError(path, "cannot read: the file became shorter while being read");
        }
        done += got;
    }
    return bytes;
}

PackageFile ReadPackageFile(const std::string& path) {
    PackageFile file{path, ReadWholeFile(path), {}, {}};
    if (pe::LooksLikeImage(file.bytes)) {
        file.image = std::move(file.bytes);
        file.bytes = PackageFromImage(path, file.image);
    }
    if (file.bytes.size() >= HeaderSize) {
        std::memcpy(&file.header, file.bytes.data(), HeaderSize);
    }
    return file;
}

std::string HeaderProblem(std::span<const uint8_t> bytes) {
    if (bytes.size() < HeaderSize) {
        return "too short for an FA2 header (" + std::to_string(bytes.size()) + " bytes)";
    }
    PackageHeader header;
    std::memcpy(&header, bytes.data(), HeaderSize);
    if (header.Magic != PackageMagic) {
        return "not an FA2 package (wrong magic)";
    }
    if (header.DirectoryOffset < HeaderSize) {
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies within the header";
    }
    if (header.DirectoryOffset > bytes.size()) {
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies outside the file (" + std::to_string(bytes.size()) + " bytes)";
    }
    const uint64_t directorySize = EntrySize * header.EntryCount;
    if (directorySize + HeaderSize > std::numeric_limits<uint32_t>::max()) {
        return "entry count " + std::to_string(header.EntryCount) + " is too large";
    }
    const uint64_t available = bytes.size() - header.DirectoryOffset;
    if ((header.Flags & DirectoryCompressed) == 0 && directorySize > available) {
        return "the directory of " + std::to_string(header.EntryCount) +
               " entries runs past the end of the file";
    }
    if ((header.Flags & DirectoryCompressed) != 0 && directorySize > MostDecodedBytes(available)) {
        return "the compressed directory (" + std::to_string(available) +
               " bytes) is too short to hold " + std::to_string(header.EntryCount) + " entries";
    }
    return {};
}

std::vector<PackageEntry> OpenDirectory(const PackageFile& file) {
    if (const std::string problem = HeaderProblem(file.bytes); !problem.empty()) {
        throw ToolError(file.path, problem);
    }
    PackageHeader* directory =
        OpenPackage(file.bytes.data(), static_cast<DWORD>(file.bytes.size()));
    if (directory == nullptr) {
        throw ToolError(file.path, "the directory is damaged and cannot be read");
    }
    const PackageEntry* entries = PackageEntries(directory);
    std::vector<PackageEntry> result(entries, entries + directory->EntryCount);
    GlobalFree(directory);
    return result;
}
