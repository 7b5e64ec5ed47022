#include "tools/fa2/package/package_file.h"

#include "archive/format.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/package/member_data.h"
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

namespace {

PackageFile PackageFileOf(const std::string& path, std::vector<uint8_t> bytes,
                          bool asStartupTakesIt) {
    PackageFile file{path, std::move(bytes), {}, {}};
    if (pe::LooksLikeImage(file.bytes)) {
        file.image = std::move(file.bytes);
        file.bytes = asStartupTakesIt ? StartupPackageFromImage(path, file.image)
                                      : PackageFromImage(path, file.image);
    }
    if (file.bytes.size() >= HeaderSize) {
        std::memcpy(&file.header, file.bytes.data(), HeaderSize);
    }
    return file;
}

// "1 byte follows", "2 bytes follow".
std::string Follow(uint64_t count) {
    return ByteCount(count) + (count == 1 ? " follows" : " follow");
}

} // namespace

PackageFile ReadPackageFile(const std::string& path) {
    return PackageFileOf(path, ReadWholeFile(path), true);
}

PackageFile TakePackageFile(const std::string& path, std::vector<uint8_t> bytes) {
    return PackageFileOf(path, std::move(bytes), false);
}

std::string PackageLengthProblem(const PackageOpenResult& result) {
    switch (result.Failure) {
    case PackageUnreadable:
    case PackageTooLarge:
    case PackageTooShort:
    case PackageWrongMagic:
    case PackageTooManyEntries:
    case PackageNoMemory:
        return {};
    default:
        break;
    }
    const PackageHeader& header = result.Header;
    const uint64_t length = result.Length;
    const uint64_t offset = header.DirectoryOffset;
    const std::string has = "the file has " + ByteCount(length) + ", ";
    if ((header.Flags & DirectoryCompressed) == 0) {
        const uint64_t end = offset + EntrySize * header.EntryCount;
        const std::string ends = " the end of its directory (" + std::to_string(header.EntryCount) +
                                 " entries at offset " + std::to_string(offset) + ", ending at " +
                                 std::to_string(end) + ")";
        if (length < end) {
            return "truncated: " + has + std::to_string(end - length) + " fewer than" + ends;
        }
        if (length > end) {
            return "extended: " + Follow(length - end) + ends;
        }
        return {};
    }
    if (offset >= length) {
        return "truncated: " + has + "and its compressed directory begins at offset " +
               std::to_string(offset) + ": at least " + ByteCount(offset - length + 1) +
               " are missing";
    }
    const uint64_t available = length - offset;
    if (result.Failure == PackageDirectoryDamaged && result.Block.Failure == BlockEndedEarly &&
        result.Block.Consumed >= available) {
        return "truncated: " + has + "which end inside its compressed directory (at offset " +
               std::to_string(offset) + "): its block runs past the end of the file";
    }
    if (result.Failure == PackageOpened && result.Block.Consumed < available) {
        const uint64_t end = offset + result.Block.Consumed;
        return "extended: " + Follow(available - result.Block.Consumed) +
               " the end marker of its compressed directory (at offset " + std::to_string(offset) +
               ", ending at " + std::to_string(end) + ")";
    }
    return {};
}

std::string OpenFailureText(const PackageOpenResult& result) {
    const PackageHeader& header = result.Header;
    const std::string entries = std::to_string(header.EntryCount) + " entries";
    const uint64_t available = uint64_t{result.Length} - header.DirectoryOffset;
    switch (result.Failure) {
    case PackageOpened:
        return {};
    case PackageUnreadable:
        return "cannot be read";
    case PackageTooLarge:
        return "4 GiB or larger, beyond what a package can be";
    case PackageTooShort:
        return "too short for an FA2 header (" + std::to_string(result.Length) + " bytes)";
    case PackageWrongMagic:
        return "not an FA2 package (wrong magic)";
    case PackageDirectoryOutside:
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies outside the file (" + std::to_string(result.Length) + " bytes)";
    case PackageTooManyEntries:
        return "entry count " + std::to_string(header.EntryCount) + " is too large";
    case PackageDirectoryCut:
        return "the directory of " + entries + " runs past the end of the file";
    case PackageDirectoryTooShort:
        return "the compressed directory (" + std::to_string(available) +
               " bytes) is too short to hold " + entries;
    case PackageDirectoryDamaged:
        return "the compressed directory is damaged (does not decode to " + entries +
               "): " + BlockFailureText(result.Block);
    case PackageDirectoryWrongSize:
        return "the compressed directory decodes to " + std::to_string(result.Block.Produced) +
               " bytes, not the " + std::to_string(EntrySize * header.EntryCount) + " of " +
               entries;
    case PackageNoMemory:
        return "there is not enough memory for its directory";
    }
    return "cannot be opened";
}

std::string StricterHeaderProblem(const PackageHeader& header) {
    if (header.DirectoryOffset < HeaderSize) {
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies within the header";
    }
    return {};
}

std::vector<PackageEntry> OpenedDirectory::Entries() const {
    const PackageEntry* entries = PackageEntries(directory.get());
    return std::vector<PackageEntry>(entries, entries + directory->EntryCount);
}

std::optional<size_t> OpenedDirectory::Find(const char* name) const {
    ULONGLONG offset = 0;
    const PackageEntry* entry = FindPackageMember(directory.get(), name, &offset);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return static_cast<size_t>(entry - PackageEntries(directory.get()));
}

OpenedDirectory TryOpenDirectory(const PackageFile& file) {
    OpenedDirectory opened;
    opened.directory.reset(
        OpenPackage(file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &opened.result));
    return opened;
}

OpenedDirectory OpenDirectory(const PackageFile& file) {
    OpenedDirectory opened = TryOpenDirectory(file);
    if (opened.directory == nullptr) {
        throw ToolError(file.path, OpenFailureText(opened.result));
    }
    return opened;
}

OpenedDirectory ReadDirectory(const PackageFile& file) {
    OpenedDirectory opened = OpenDirectory(file);
    if (const std::string problem = StricterHeaderProblem(opened.result.Header); !problem.empty()) {
        PrintWarning(file.path, problem);
    }
    return opened;
}
