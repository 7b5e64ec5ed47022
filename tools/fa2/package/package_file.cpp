/*
 * Reads FA2 packages from plain files, from PE images that carry one as a resource, from bytes in
 * memory, or from an output still being written, all behind PackageFile. PackageFile::Read picks
 * the source: a made output first, then memory when there is no input, else the input file at
 * start. ReadPackageFile looks for an image's package in place by reading growing prefixes and
 * checks it against its integrity record, falling back to holding the image whole only to say why
 * it cannot be had. OpenPackageRead reads the directory through a callback, and the text helpers
 * turn a PackageOpenResult into messages about failure, truncation and trailing bytes.
 */
#include "tools/fa2/package/package_file.h"

#include "archive/format.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/package/member_data.h"
#include "tools/fa2/pe/update_image.h"

#include "archive/crc32.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Used for directory arithmetic in 64 bits, so entry count times size cannot wrap.
constexpr uint64_t EntrySize = sizeof(PackageEntry);
constexpr uint64_t HeaderSize = sizeof(PackageHeader);

} // namespace

// Sizes above the uint32 maximum are refused, since package lengths are held in 32 bits here.
void CheckPackableFile(const InputFile& file, const std::string& path) {
    if (file.IsFolder()) {
        throw ToolError(path, "is a folder, not a file");
    }
    if (file.Size() > std::numeric_limits<uint32_t>::max()) {
        throw ToolError(path, "larger than 4 GiB, beyond what a package can hold");
    }
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    InputFile file(path);
    // Checked before allocating, so a folder or an oversized file never leads to a buffer of its
    // size.
    CheckPackableFile(file, path);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    ReadFileAt(file, path, 0, bytes.data(), bytes.size());
    return bytes;
}

void PackageFile::Read(uint64_t offset, uint8_t* into, size_t count) const {
    // Written as count > length - offset after offset <= length, so nothing can wrap: with length
    // 100, offset 90 and count 20, 20 > 10 throws.
    if (offset > length || count > length - offset) {
        throw ToolError(path, "bytes " + std::to_string(offset) + " to " +
                                  std::to_string(offset + count) + " lie past the package's end");
    }
    // made and input are read at start + offset; memory is already cut to the package, so offset
    // indexes it directly.
    if (made != nullptr) {
        made->ReadAt(start + offset, std::span<uint8_t>(into, count));
        return;
    }
    if (input == nullptr) {
        std::copy_n(memory.begin() + static_cast<ptrdiff_t>(offset), count, into);
        return;
    }
    ReadFileAt(*input, path, start + offset, into, count);
}

void ReadFileAt(InputFile& input, const std::string& path, uint64_t offset, uint8_t* into,
                size_t count) {
    // Reads may return fewer bytes than asked, so the loop repeats. A zero read before count is
    // reached means the file shrank after its size was taken.
    input.Seek(offset);
    for (size_t done = 0; done < count;) {
        const size_t got = input.ReadSome(into + done, count - done);
        if (got == 0) {
            throw ToolError(path, "cannot read: the file became shorter while being read");
        }
        done += got;
    }
}

void ReadFilePieces(InputFile& input, const std::function<void(std::span<const uint8_t>)>& take) {
    // One 1 MiB buffer is reused, so each span passed to take is valid only during that call. The
    // loop ends at the first zero read without an error.
    std::vector<uint8_t> piece(size_t{1} << 20);
    input.Seek(0);
    while (const size_t got = input.ReadSome(piece.data(), piece.size())) {
        take(std::span<const uint8_t>(piece).first(got));
    }
}

uint32_t FileCheckSum(InputFile& input, size_t checkSumOffset) {
    // Streamed in pieces, so the whole image never has to sit in memory.
    pe::CheckSumming summing(checkSumOffset);
    ReadFilePieces(input, [&summing](std::span<const uint8_t> piece) { summing.Add(piece); });
    return summing.Sum();
}

ImageIntegrity IntegrityInPlace(const PackageFile& file, const ImagePackagePlace& place,
                                DWORD packageCrc) {
    // Starts as absent with an empty record. The record is read from file.input, so file must be
    // one opened from a file, as PackageFileAt makes it; without a record, a null pointer and size
    // 0 go to the check.
    ImageIntegrity integrity{IntegrityAbsent, {}, 0};
    if (place.record) {
        integrity.recordSize = place.record->size;
        integrity.record.resize(place.record->size);
        ReadFileAt(*file.input, file.path, place.record->offset, integrity.record.data(),
                   integrity.record.size());
    }
    integrity.check = CheckIntegrityCrc(place.record ? integrity.record.data() : nullptr,
                                        integrity.recordSize, packageCrc);
    return integrity;
}

std::vector<uint8_t> PackageFile::Bytes() const {
    std::vector<uint8_t> bytes(length);
    Read(0, bytes.data(), bytes.size());
    return bytes;
}

void PackageFile::ForEachPiece(const std::function<void(std::span<const uint8_t>)>& take) const {
    // Memory goes to take in one span, even when empty. Other sources go in pieces of at most 1
    // MiB, with the buffer sized to the package so a small one allocates little; at length 0 take
    // is never called.
    if (input == nullptr && made == nullptr) {
        take(memory.first(length));
        return;
    }
    std::vector<uint8_t> piece(std::min<size_t>(length, size_t{1} << 20));
    for (uint64_t at = 0; at < length;) {
        const auto count = static_cast<size_t>(std::min<uint64_t>(piece.size(), length - at));
        Read(at, piece.data(), count);
        take(std::span<const uint8_t>(piece.data(), count));
        at += count;
    }
}

DWORD PackageFile::Crc32() const {
    // Each piece continues the CRC of the pieces before it, so the result does not depend on how
    // the source is cut.
    DWORD crc = 0;
    ForEachPiece([&crc](std::span<const uint8_t> piece) {
        crc = Crc32Continue(crc, piece.data(), static_cast<DWORD>(piece.size()));
    });
    return crc;
}

namespace {

void ReadHeader(PackageFile& file) {
    // A file shorter than the header leaves header as it was; opening then reports it too short.
    if (file.length >= HeaderSize) {
        file.Read(0, reinterpret_cast<uint8_t*>(&file.header), HeaderSize);
    }
}

// Where the package lies in an image held whole, when the image reads
// and the package is found in place; none otherwise (PackageFromImage
// then says why, or takes it).
std::optional<ResourcePlace> PackageViewPlace(std::span<const uint8_t> image) {
    // An image that does not read is not an error here: none sends HeldPackageFile on to
    // PackageFromImage, which explains or takes the package.
    try {
        if (const std::optional<ImagePackagePlace> place = FindImagePackage(pe::ReadImage(image))) {
            return place->package;
        }
    } catch (const pe::ImageProblem&) {
    }
    return std::nullopt;
}

// The package held in memory: the image's resource (a view into the image
// that test keeps, or a copy) or the file's bytes.
PackageFile HeldPackageFile(const std::string& path, std::vector<uint8_t> bytes,
                            bool asStartupTakesIt) {
    PackageFile file;
    file.path = path;
    // An image is kept in file.image. The package is read as start-up would take it, viewed in
    // place where it is found, or otherwise copied out by PackageFromImage. The view points into
    // file.image's buffer, which a vector move carries along, so returning the PackageFile keeps
    // it valid.
    if (pe::LooksLikeImage(bytes)) {
        file.image = std::move(bytes);
        if (asStartupTakesIt) {
            file.held = StartupPackageFromImage(path, file.image);
        } else if (const std::optional<ResourcePlace> place = PackageViewPlace(file.image)) {
            file.memory = std::span<const uint8_t>(file.image).subspan(place->offset, place->size);
        } else {
            file.held = PackageFromImage(path, file.image);
        }
    } else {
        file.held = std::move(bytes);
    }
    // Every case except the in-place view leaves memory empty, so it is pointed at held.
    if (file.memory.empty()) {
        file.memory = file.held;
    }
    file.length = static_cast<DWORD>(file.memory.size());
    ReadHeader(file);
    return file;
}

// The first count bytes of the file.
std::vector<uint8_t> ReadPrefix(InputFile& input, uint64_t count) {
    // Unlike ReadFileAt, a file shorter than count just gives fewer bytes, with no error.
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    input.Seek(0);
    for (size_t done = 0; done < bytes.size();) {
        const size_t got = input.ReadSome(bytes.data() + done, bytes.size() - done);
        if (got == 0) {
            bytes.resize(done);
            break;
        }
        done += got;
    }
    return bytes;
}

// The package of an UPDATE.EXE where it lies in the file, found from the
// headers and the resource directory (read in growing prefixes until they
// hold it), and checked against its integrity record as start-up checks it;
// none when it cannot be found so.
std::optional<PackageFile> PackageInPlace(const std::string& path,
                                          const std::shared_ptr<InputFile>& input) {
    std::optional<ImagePackagePlace> place;
    // None when no prefix reads as an image or the image holds no package; ReadPackageFile then
    // reads the file whole.
    if (!ReadImageFromFront(
            *input, [&place](const pe::Image& image) { place = FindImagePackage(image); }) ||
        !place) {
        return std::nullopt;
    }
    PackageFile file = PackageFileAt(path, input, place->package.offset, place->package.size);
    // A package found in place but failing its integrity record throws here instead of falling
    // back: the image read fine, and the record is what start-up checks.
    const DWORD crc = file.Crc32();
    const ImageIntegrity integrity = IntegrityInPlace(file, *place, crc);
    if (const std::string refusal = IntegrityRefusal(integrity, crc); !refusal.empty()) {
        throw ToolError(path, refusal);
    }
    return file;
}

} // namespace

bool ReadImageFromFront(InputFile& input, const std::function<void(const pe::Image&)>& take) {
    const uint64_t size = input.Size();
    // The prefix starts at 256 KiB and grows eightfold, capped at the file size: a 5 MiB image is
    // tried at 256 KiB, 2 MiB, then 5 MiB. Only when the whole file fails does it give up; an
    // empty file fails at once.
    for (uint64_t front = std::min<uint64_t>(size, 256 << 10);; front = std::min(size, front * 8)) {
        try {
            const std::vector<uint8_t> bytes = ReadPrefix(input, front);
            take(pe::ReadImageFront(bytes, size));
            return true;
        } catch (const pe::ImageProblem&) {
            if (front == size) {
                return false;
            }
        }
    }
}

// Reads go to made, the output being written, and the caller vouches for length.
PackageFile MadePackageFile(const std::string& label, std::shared_ptr<OutputFile> made,
                            uint32_t length) {
    PackageFile file;
    file.path = label;
    file.made = std::move(made);
    file.length = length;
    ReadHeader(file);
    return file;
}

PackageFile PackageFileAt(const std::string& path, std::shared_ptr<InputFile> input,
                          uint64_t offset, uint32_t size) {
    PackageFile file;
    file.path = path;
    file.input = std::move(input);
    file.start = offset;
    file.length = size;
    ReadHeader(file);
    return file;
}

namespace {

// "1 byte follows", "2 bytes follow".
std::string Follow(uint64_t count) {
    return ByteCount(count) + (count == 1 ? " follows" : " follow");
}

} // namespace

std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count) {
    InputFile input(path);
    if (input.IsFolder()) {
        throw ToolError(path, "is a folder, not a file");
    }
    // A file shorter than count yields all its bytes.
    return ReadPrefix(input, std::min<uint64_t>(input.Size(), count));
}

bool LooksLikePackageOrImage(std::span<const uint8_t> start) {
    // PackageMagic is compared as its four bytes in memory order.
    return pe::LooksLikeImage(start) ||
           (start.size() >= 4 && std::memcmp(start.data(), &PackageMagic, 4) == 0);
}

PackageFile ReadPackageFile(const std::string& path) {
    auto input = std::make_shared<InputFile>(path);
    if (input->IsFolder()) {
        throw ToolError(path, "is a folder, not a file");
    }
    // Two bytes are all LooksLikeImage is given here, and a file shorter than that gives fewer.
    const std::vector<uint8_t> magic = ReadPrefix(*input, std::min<uint64_t>(input->Size(), 2));
    if (pe::LooksLikeImage(magic)) {
        // In place, only the headers, resources and package are read. The whole image is read only
        // to produce the reason its package cannot be had.
        if (std::optional<PackageFile> inPlace = PackageInPlace(path, input)) {
            return std::move(*inPlace);
        }
        // The image read whole, to say why its package cannot be had.
        return HeldPackageFile(path, ReadWholeFile(path), true);
    }
    // A plain package is read on demand through input, so only its size is checked up front.
    if (input->Size() > std::numeric_limits<uint32_t>::max()) {
        throw ToolError(path, "larger than 4 GiB, beyond what a package can hold");
    }
    PackageFile file;
    file.path = path;
    file.input = std::move(input);
    file.length = static_cast<DWORD>(file.input->Size());
    ReadHeader(file);
    return file;
}

PackageFile TakePackageFile(const std::string& path, std::vector<uint8_t> bytes) {
    return HeldPackageFile(path, std::move(bytes), false);
}

std::string PackageLengthProblem(const PackageOpenResult& result) {
    // For these failures no directory position applies, so there is no length problem to report.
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
        // Uncompressed, the directory's end is exact: with length 1000 and end 1040 the text says
        // 40 fewer; with length 1050 it says 10 bytes follow.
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
    // With length 500 and offset 500, at least 1 byte is missing.
    if (offset >= length) {
        return "truncated: " + has + "and its compressed directory begins at offset " +
               std::to_string(offset) + ": at least " + ByteCount(offset - length + 1) +
               " are missing";
    }
    const uint64_t available = length - offset;
    // A block that ran out only after using every byte left in the file is cut off, not damaged.
    if (result.Failure == PackageDirectoryDamaged && result.Block.Failure == BlockEndedEarly &&
        result.Block.Consumed >= available) {
        return "truncated: " + has + "which end inside its compressed directory (at offset " +
               std::to_string(offset) + "): its block runs past the end of the file";
    }
    // A directory that decodes but stops early leaves trailing bytes: 200 available and 150
    // consumed give 50 that follow.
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
    // Used only for PackageDirectoryTooShort.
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
    // Reached only for a Failure value that no case names.
    return "cannot be opened";
}

std::string StricterHeaderProblem(const PackageHeader& header) {
    // Stricter than opening, which accepts such a header; ReadDirectory only warns about it.
    if (header.DirectoryOffset < HeaderSize) {
        return "directory offset " + std::to_string(header.DirectoryOffset) +
               " lies within the header";
    }
    return {};
}

std::vector<PackageEntry> OpenedDirectory::Entries() const {
    // Copied out, so the entries outlive the directory buffer.
    const PackageEntry* entries = PackageEntries(directory.get());
    return std::vector<PackageEntry>(entries, entries + directory->EntryCount);
}

std::optional<size_t> OpenedDirectory::Find(const char* name) const {
    // The member's offset is not used; the index comes from the entry's distance from the first
    // entry.
    ULONGLONG offset = 0;
    const PackageEntry* entry = FindPackageMember(directory.get(), name, &offset);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return static_cast<size_t>(entry - PackageEntries(directory.get()));
}

namespace {

// OpenPackageRead's reader: a read that fails is the program's unreadable
// package.
int ReadPackageBytes(void* context, DWORD offset, BYTE* to, DWORD count) {
    try {
        static_cast<const PackageFile*>(context)->Read(offset, to, count);
        return 1;
    } catch (const ToolError&) {
        return 0;
    }
}

} // namespace

OpenedDirectory TryOpenDirectory(const PackageFile& file) {
    OpenedDirectory opened;
    // The context is void*, hence the const_cast; ReadPackageBytes only reads through it as const.
    opened.directory.reset(OpenPackageRead(file.length, ReadPackageBytes,
                                           const_cast<PackageFile*>(&file), &opened.result));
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
    // A warning, not an error: the directory is still returned.
    if (const std::string problem = StricterHeaderProblem(opened.result.Header); !problem.empty()) {
        PrintWarning(file.path, problem);
    }
    return opened;
}
