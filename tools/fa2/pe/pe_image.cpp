/*
 * Reads the headers of a PE32 or PE32+ image from bytes, bounds-checking every read and throwing
 * each fault as ImageProblem, and rebuilds the image around a new resource section. ReadImage or
 * ReadImageFront parse the headers into an Image. ReplaceResourceSection then finds the resource
 * section and checks, through CheckLayout, CheckMovableSection, CheckDirectories and
 * CheckRelocations, that nothing outside the headers it patches points at or after that section.
 * It then splices the new section in, shifting later bytes and patching header fields.
 * CheckSumming computes the PE checksum over pieces, and SetCheckSum writes it last, once every
 * other byte is final.
 */
#include "tools/fa2/pe/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace pe {

namespace {

// The DOS header's length; the pointer to the PE signature lives at 0x3C within it.
constexpr size_t DosHeaderSize = 64;
constexpr size_t NewHeaderPointerOffset = 0x3C;
constexpr size_t FileHeaderSize = 20;
constexpr size_t SectionHeaderSize = 40;
// Section and data directory counts beyond these are refused while reading the headers.
constexpr size_t MostSections = 96; // the Windows loader's limit
constexpr size_t MostDirectories = 16;
constexpr uint32_t SmallestMovableAlignment = 0x1000;
// Each debug directory entry is 28 bytes, with its data's RVA at 20 and its file offset at 24.
constexpr size_t DebugEntrySize = 28;
constexpr uint64_t SymbolSize = 18; // one COFF symbol record

// The type lives in the top four bits of each 16-bit relocation entry, and the page offset in the
// low twelve.
constexpr uint16_t RelocationPadding = 0; // IMAGE_REL_BASED_ABSOLUTE
constexpr uint16_t RelocationHighLow = 3; // 32-bit address
constexpr uint16_t RelocationDir64 = 10;  // 64-bit address

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

[[noreturn]] void Fail(const std::string& message) {
    throw ImageProblem(message);
}

// Written as width > size - offset after checking offset, so offset + width is never formed and
// cannot wrap. Example: 100 bytes, offset 98, width 4 fails because 4 > 2.
void CheckRange(std::span<const uint8_t> bytes, uint64_t offset, uint64_t width, const char* what) {
    if (offset > bytes.size() || width > bytes.size() - offset) {
        std::string message = "truncated: ";
        message += what;
        message += " at offset ";
        message += std::to_string(offset);
        message += " lies outside the file (";
        message += std::to_string(bytes.size());
        message += " bytes)";
        Fail(message);
    }
}

// Zero is excluded; for 0x200, 0x200 & 0x1FF is 0.
bool PowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// The alignment must be nonzero. 0x1234 aligned to 0x1000 gives 0x2000, and an already aligned
// value is unchanged.
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Writes little-endian, as PE fields are stored. offset + 4 must lie within bytes, since
// operator[] does no checking.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Takes a signed 64-bit value, so a negative result of a shift is caught as well as one too large.
uint32_t Checked32(int64_t value, const char* what) {
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        std::string message = "the new image's ";
        message += what;
        message += " does not fit in 32 bits";
        Fail(message);
    }
    return static_cast<uint32_t>(value);
}

std::string SectionLabel(const Section& section) {
    std::string label = "section \"";
    label += section.name;
    label += "\"";
    return label;
}

// The names follow the data directory order, with index 0 the export table.
const char* DirectoryName(size_t index) {
    static const char* const names[MostDirectories] = {
        "export table",         "import table",     "resource table",     "exception table",
        "certificate table",    "base relocations", "debug directory",    "architecture data",
        "global pointer",       "TLS table",        "load configuration", "bound imports",
        "import address table", "delay imports",    "CLR header",         "reserved directory"};
    return index < MostDirectories ? names[index] : "directory";
}

// Everything at or after the resource section's RVA is rebuilt or moved, so
// nothing the image keeps may point there but the headers the writer fixes.
struct MovePlan {
    size_t resourceIndex = 0;
    uint32_t staleFrom = 0;   // the resource section's RVA
    uint32_t oldRawEnd = 0;   // end of the resource section's raw data
    int64_t deltaRaw = 0;     // file offsets at or after oldRawEnd move by this
    int64_t deltaVirtual = 0; // RVAs of the later sections move by this
    bool relocationsMove = false;
};

void CheckLayout(const Image& image, size_t resourceIndex) {
    const Section& resources = image.sections[resourceIndex];
    // Checked first: the modulus below and AlignUp later divide by these alignments, and zero
    // would be a division by zero.
    if (!PowerOfTwo(image.fileAlignment) || !PowerOfTwo(image.sectionAlignment) ||
        image.sectionAlignment < SmallestMovableAlignment) {
        Fail("section alignment " + Hex(image.sectionAlignment) + " with file alignment " +
             Hex(image.fileAlignment) +
             " is not a layout fa2 can rewrite (it needs a page or more)");
    }
    // The resource data must start and end on file-alignment boundaries, so replacing it with a
    // block rounded up to that alignment keeps later file offsets aligned.
    if (resources.rawPointer % image.fileAlignment != 0 ||
        resources.rawSize % image.fileAlignment != 0) {
        Fail(SectionLabel(resources) + ": its raw data is not aligned to the file alignment");
    }
    const uint64_t resourceRawEnd = uint64_t{resources.rawPointer} + resources.rawSize;
    // The writer patches the headers in place, so no section's data may share
    // their bytes: the resource data would overwrite them, and a patch would
    // change another section's contents.
    const size_t headersEnd = image.sections.back().headerOffset + SectionHeaderSize;
    for (const Section& section : image.sections) {
        if (section.rawSize != 0 && section.rawPointer < headersEnd) {
            Fail(SectionLabel(section) + "'s raw data (at offset " +
                 std::to_string(section.rawPointer) + ") overlaps the headers, which end at " +
                 std::to_string(headersEnd));
        }
    }
    for (size_t i = 0; i < image.sections.size(); ++i) {
        const Section& section = image.sections[i];
        if (i > 0) {
            const Section& before = image.sections[i - 1];
            // Virtual order: each section must start at or after the previous one's mapped end, so
            // shifting the later ones by one amount keeps them in order.
            if (section.virtualAddress < uint64_t{before.virtualAddress} + before.MappedSize()) {
                Fail(SectionLabel(section) + " overlaps or precedes " + SectionLabel(before) +
                     " in memory");
            }
        }
        // Sections without raw data have nothing in the file that could collide.
        if (i == resourceIndex || section.rawSize == 0) {
            continue;
        }
        const bool later = i > resourceIndex;
        // Raw order: an earlier section must end by the start of the resource data, and a later
        // one start at or after its end. The splice then leaves earlier data in place and moves
        // later data as one block.
        if (later ? section.rawPointer < resourceRawEnd
                  : uint64_t{section.rawPointer} + section.rawSize > resources.rawPointer) {
            Fail(SectionLabel(section) + "'s raw data is out of order with the resource section's");
        }
    }
}

// A later section moves with its content unchanged: allowed for the base
// relocations (their blocks hold RVAs of the places they fix, which stay
// where they are) and for discardable, non-code, read-only sections such as
// debug information, which no code addresses.
void CheckMovableSection(const Image& image, const Section& section) {
    const DataDirectory relocations = image.Directory(BaseRelocationDirectory);
    // The section holding the base relocation directory is accepted whatever its flags.
    if (relocations.size != 0 && section.ContainsRva(relocations.address)) {
        return;
    }
    const uint32_t flags = section.characteristics;
    // Any other later section must be discardable and neither code, executable nor writable.
    if ((flags & SectionDiscardable) != 0 &&
        (flags & (SectionContainsCode | SectionExecute | SectionWrite)) == 0) {
        return;
    }
    Fail(SectionLabel(section) +
         " follows the resource section and may be addressed by the program; fa2 moves only "
         "base relocations and discardable sections");
}

void CheckDirectories(const Image& image, const MovePlan& plan) {
    for (size_t index = 0; index < image.directories.size(); ++index) {
        const DataDirectory directory = image.directories[index];
        // The resource directory is rebuilt, and the certificate table holds a file offset rather
        // than an RVA; signed images are refused before this runs. Entries of zero address and
        // size point nowhere.
        if (index == ResourceDirectory || index == CertificateDirectory ||
            (directory.address == 0 && directory.size == 0)) {
            continue;
        }
        // Base relocations in a later section are skipped here, since the writer moves their
        // directory entry. Ones inside the resource section fall through and fail.
        if (index == BaseRelocationDirectory &&
            !image.sections[plan.resourceIndex].ContainsRva(directory.address)) {
            continue;
        }
        // Any other directory at or after staleFrom would point at rebuilt or moved bytes that
        // nothing updates.
        if (directory.address >= plan.staleFrom) {
            Fail(std::string("the ") + DirectoryName(index) + " at RVA " + Hex(directory.address) +
                 " lies in or after the resource section, which fa2 rebuilds");
        }
    }
    // Debug entries name their data by RVA and by file offset.
    const DataDirectory debug = image.Directory(DebugDirectory);
    if (debug.size != 0) {
        const std::span<const uint8_t> entries =
            image.BytesAt(debug.address, debug.size, "the debug directory");
        // Only whole 28-byte entries are read; a trailing partial one is ignored.
        for (size_t at = 0; at + DebugEntrySize <= entries.size(); at += DebugEntrySize) {
            const uint32_t address = ReadU32(entries, at + 20, "a debug entry");
            const uint32_t pointer = ReadU32(entries, at + 24, "a debug entry");
            // Both the RVA and the file offset must lie before the resource section, because
            // neither is rewritten.
            if (address >= plan.staleFrom ||
                pointer >= image.sections[plan.resourceIndex].rawPointer) {
                Fail("a debug directory entry points into the resource section or after it");
            }
        }
    }
}

// The value a fixup at rva holds in the file, or nothing when the place has
// no file bytes (uninitialised data).
std::optional<uint64_t> FixupValue(const Image& image, uint32_t rva, uint32_t width) {
    const Section* section = image.SectionAt(rva);
    // rva - virtualAddress is non-negative because the section contains rva. Places beyond rawSize
    // exist only in memory.
    if (section == nullptr || uint64_t{rva - section->virtualAddress} + width > section->rawSize) {
        return std::nullopt;
    }
    const uint64_t offset = uint64_t{section->rawPointer} + (rva - section->virtualAddress);
    return width == 4 ? ReadU32(image.bytes, offset, "a relocated address")
                      : ReadU64(image.bytes, offset, "a relocated address");
}

// Every fixed-up place must lie before the resource section, and every
// address it holds must point before it: such places and addresses stay
// valid when the resource section and what follows it change.
void CheckRelocations(const Image& image, const MovePlan& plan) {
    const DataDirectory directory = image.Directory(BaseRelocationDirectory);
    if (directory.size == 0) {
        return;
    }
    const std::span<const uint8_t> blocks =
        image.BytesAt(directory.address, directory.size, "the base relocations");
    size_t at = 0;
    // Each block holds a 4-byte page RVA and a 4-byte size counting its own 8 bytes, then 16-bit
    // entries. Fewer than 8 bytes left after the last block are ignored.
    while (at + 8 <= blocks.size()) {
        const uint32_t page = ReadU32(blocks, at, "a relocation block");
        const uint32_t blockSize = ReadU32(blocks, at + 4, "a relocation block");
        // A size of 0 would never advance the loop, one under 8 or odd would misalign the blocks
        // that follow, and one past the remaining bytes would read outside the directory.
        if (blockSize < 8 || blockSize % 2 != 0 || blockSize > blocks.size() - at) {
            Fail("a base relocation block at RVA " + Hex(directory.address + at) +
                 " has a bad size (" + std::to_string(blockSize) + ")");
        }
        for (size_t entry = at + 8; entry < at + blockSize; entry += 2) {
            const uint16_t value = ReadU16(blocks, entry, "a relocation entry");
            // Example: entry 0x3ABC is type 3, a 32-bit address, at page + 0xABC.
            const uint16_t type = value >> 12;
            if (type == RelocationPadding) {
                continue;
            }
            if (type != RelocationHighLow && type != RelocationDir64) {
                Fail("base relocation type " + std::to_string(type) + " is not supported");
            }
            const uint64_t place = uint64_t{page} + (value & 0xFFF);
            if (place >= plan.staleFrom) {
                Fail("a base relocation fixes a place at RVA " + Hex(place) +
                     ", in or after the resource section");
            }
            const std::optional<uint64_t> address =
                FixupValue(image, static_cast<uint32_t>(place), type == RelocationHighLow ? 4 : 8);
            // Stored values below imageBase are not checked. Example: image base 0x400000 and
            // value 0x407000 give RVA 0x7000, which fails when staleFrom is 0x6000.
            if (address && *address >= image.imageBase &&
                *address - image.imageBase >= plan.staleFrom) {
                Fail("the address at RVA " + Hex(place) + " points to RVA " +
                     Hex(*address - image.imageBase) + ", in or after the resource section");
            }
        }
        at += blockSize;
    }
}

// A file offset at or after the old end of the resource data moves with it;
// one inside the resource data cannot.
uint32_t MovedPointer(uint32_t pointer, const Image& image, const MovePlan& plan,
                      const char* what) {
    const Section& resources = image.sections[plan.resourceIndex];
    // Zero means no such data and is kept; offsets before the resource data do not move.
    if (pointer == 0 || pointer < resources.rawPointer) {
        return pointer;
    }
    if (pointer < plan.oldRawEnd) {
        Fail(std::string(what) + " points into the resource section's data");
    }
    // Example: resource data from 0x4000 to 0x6000 that grows to 0x3000 bytes gives deltaRaw
    // 0x1000, so pointer 0x7000 becomes 0x8000.
    return Checked32(int64_t{pointer} + plan.deltaRaw, what);
}

} // namespace

uint16_t ReadU16(std::span<const uint8_t> bytes, uint64_t offset, const char* what) {
    CheckRange(bytes, offset, 2, what);
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t ReadU32(std::span<const uint8_t> bytes, uint64_t offset, const char* what) {
    CheckRange(bytes, offset, 4, what);
    uint32_t value = 0;
    // Bytes are taken from the highest down, building the little-endian value.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

uint64_t ReadU64(std::span<const uint8_t> bytes, uint64_t offset, const char* what) {
    // One range check covers all eight bytes, so a truncated value reports its full width.
    CheckRange(bytes, offset, 8, what);
    return ReadU32(bytes, offset, what) | (uint64_t{ReadU32(bytes, offset + 4, what)} << 32);
}

bool LooksLikeImage(std::span<const uint8_t> bytes) {
    // Only the two-byte MZ mark is checked; ReadImageHeaders checks the rest.
    return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

const Section* Image::SectionAt(uint32_t rva) const {
    // Returns the first section that contains rva, or null for header bytes and gaps.
    for (const Section& section : sections) {
        if (section.ContainsRva(rva)) {
            return &section;
        }
    }
    return nullptr;
}

uint64_t Image::FileOffsetAt(uint32_t rva, uint32_t size, const char* what) const {
    const Section* section = SectionAt(rva);
    if (section == nullptr) {
        Fail(std::string(what) + " at RVA " + Hex(rva) + " lies in no section");
    }
    const uint64_t within = rva - section->virtualAddress;
    // An RVA inside the section's virtual size but past its raw data has no file bytes, so it
    // fails here.
    if (within + size > section->rawSize) {
        Fail(std::string(what) + " (" + std::to_string(size) + " bytes at RVA " + Hex(rva) +
             ") runs past the file data of " + SectionLabel(*section));
    }
    return section->rawPointer + within;
}

std::span<const uint8_t> Image::BytesAt(uint32_t rva, uint32_t size, const char* what) const {
    const uint64_t offset = FileOffsetAt(rva, size, what);
    // Checked again against the bytes held, which for ReadImageFront may be only the front of the
    // file.
    if (offset + size > bytes.size()) {
        Fail(std::string(what) + " lies beyond the " + std::to_string(bytes.size()) +
             " bytes read of the file");
    }
    return bytes.subspan(offset, size);
}

Image ReadImageHeaders(std::span<const uint8_t> bytes) {
    Image image;
    image.bytes = bytes;
    image.fileLength = bytes.size();
    if (!LooksLikeImage(bytes)) {
        Fail("not an executable image (no MZ header)");
    }
    if (bytes.size() < DosHeaderSize) {
        Fail("truncated: " + std::to_string(bytes.size()) + " bytes, shorter than a DOS header");
    }
    // The PE signature's offset is read from 0x3C. The range check covers the 4-byte signature and
    // the 20-byte file header after it.
    const uint32_t peOffset = ReadU32(bytes, NewHeaderPointerOffset, "the PE header pointer");
    CheckRange(bytes, peOffset, 4 + FileHeaderSize, "the PE header");
    if (std::memcmp(bytes.data() + peOffset, "PE\0\0", 4) != 0) {
        Fail("not a PE image (no \"PE\" signature at offset " + std::to_string(peOffset) + ")");
    }
    // File header fields: machine at 0, section count at 2, symbol table pointer at 8, symbol
    // count at 12 and optional header size at 16.
    image.fileHeaderOffset = peOffset + 4;
    const size_t fileHeader = image.fileHeaderOffset;
    image.machine = ReadU16(bytes, fileHeader, "the machine type");
    const uint16_t sectionCount = ReadU16(bytes, fileHeader + 2, "the section count");
    image.pointerToSymbolTable = ReadU32(bytes, fileHeader + 8, "the symbol table pointer");
    image.symbolCount = ReadU32(bytes, fileHeader + 12, "the number of symbols");
    const uint16_t optionalSize = ReadU16(bytes, fileHeader + 16, "the optional header size");

    image.optionalHeaderOffset = fileHeader + FileHeaderSize;
    CheckRange(bytes, image.optionalHeaderOffset, optionalSize, "the optional header");
    const std::span<const uint8_t> optional =
        bytes.subspan(image.optionalHeaderOffset, optionalSize);
    const uint16_t magic = ReadU16(optional, 0, "the optional header magic");
    if (magic != Pe32Magic && magic != Pe32PlusMagic) {
        Fail("not a PE32 or PE32+ image (optional header magic " + Hex(magic) + ")");
    }
    image.pe32Plus = magic == Pe32PlusMagic;
    // Data directories start at 96 in PE32 and at 112 in PE32+, and their count is the 4 bytes
    // just before them.
    const size_t directoriesAt = image.pe32Plus ? 112 : 96;
    if (optionalSize < directoriesAt) {
        Fail("the optional header (" + std::to_string(optionalSize) + " bytes) is too short for " +
             (image.pe32Plus ? "PE32+" : "PE32"));
    }
    // PE32+ has a 64-bit image base at 24; PE32 keeps a 32-bit one at 28, after BaseOfData.
    image.imageBase = image.pe32Plus ? ReadU64(optional, 24, "the image base")
                                     : ReadU32(optional, 28, "the image base");
    image.sectionAlignment = ReadU32(optional, 32, "the section alignment");
    image.fileAlignment = ReadU32(optional, 36, "the file alignment");
    image.sizeOfImage = ReadU32(optional, 56, "the image size");
    image.sizeOfHeaders = ReadU32(optional, 60, "the header size");
    image.checkSum = ReadU32(optional, 64, "the checksum");
    image.subsystem = ReadU16(optional, 68, "the subsystem");
    const uint32_t directoryCount =
        ReadU32(optional, directoriesAt - 4, "the number of data directories");
    // At most 16 directories are allowed, all inside the declared optional header size, computed
    // in 64 bits.
    if (directoryCount > MostDirectories ||
        directoriesAt + 8 * uint64_t{directoryCount} > optionalSize) {
        Fail(std::to_string(directoryCount) + " data directories do not fit the optional header");
    }
    for (uint32_t i = 0; i < directoryCount; ++i) {
        image.directories.push_back(
            {ReadU32(optional, directoriesAt + 8 * i, "a data directory"),
             ReadU32(optional, directoriesAt + 8 * i + 4, "a data directory")});
    }

    if (sectionCount > MostSections) {
        Fail(std::to_string(sectionCount) + " sections, more than the " +
             std::to_string(MostSections) + " a Windows image may have");
    }
    // The section table follows the optional header at its declared size, not at a fixed offset.
    const size_t table = image.optionalHeaderOffset + optionalSize;
    CheckRange(bytes, table, SectionHeaderSize * uint64_t{sectionCount}, "the section table");
    for (size_t i = 0; i < sectionCount; ++i) {
        const size_t at = table + SectionHeaderSize * i;
        Section section;
        section.headerOffset = at;
        // Section names are 8 bytes, padded with NULs but not always NUL-terminated, so strnlen
        // stops at 8. The table's range check makes those bytes readable.
        const auto* name = reinterpret_cast<const char*>(bytes.data() + at);
        section.name.assign(name, strnlen(name, 8));
        section.virtualSize = ReadU32(bytes, at + 8, "a section header");
        section.virtualAddress = ReadU32(bytes, at + 12, "a section header");
        section.rawSize = ReadU32(bytes, at + 16, "a section header");
        section.rawPointer = ReadU32(bytes, at + 20, "a section header");
        section.relocationsPointer = ReadU32(bytes, at + 24, "a section header");
        section.lineNumbersPointer = ReadU32(bytes, at + 28, "a section header");
        section.characteristics = ReadU32(bytes, at + 36, "a section header");
        // Sections ending past 4 GiB are refused, so later 32-bit sums of address and size cannot
        // wrap.
        if (uint64_t{section.virtualAddress} + section.MappedSize() >
            std::numeric_limits<uint32_t>::max()) {
            Fail(SectionLabel(section) + " runs past the 32-bit address space");
        }
        image.sections.push_back(std::move(section));
    }
    return image;
}

void CheckImageExtents(const Image& image, uint64_t fileLength) {
    for (const Section& section : image.sections) {
        // Sections without raw data are skipped, as their pointer means nothing.
        if (section.rawSize != 0 && uint64_t{section.rawPointer} + section.rawSize > fileLength) {
            Fail("truncated: " + SectionLabel(section) + "'s data (" +
                 std::to_string(section.rawSize) + " bytes at offset " +
                 std::to_string(section.rawPointer) + ") runs past the end of the file (" +
                 std::to_string(fileLength) + " bytes)");
        }
    }
    const DataDirectory certificates = image.Directory(CertificateDirectory);
    // The certificate directory's address is a file offset, so it is compared with the file
    // length.
    if (certificates.size != 0 && uint64_t{certificates.address} + certificates.size > fileLength) {
        Fail("truncated: the certificate table (" + std::to_string(certificates.size) +
             " bytes at offset " + std::to_string(certificates.address) +
             ") runs past the end of the file");
    }
}

// The headers are parsed from the front bytes only, while extents are checked against the whole
// file's length, which image.fileLength keeps.
Image ReadImageFront(std::span<const uint8_t> front, uint64_t fileLength) {
    Image image = ReadImageHeaders(front);
    image.fileLength = fileLength;
    CheckImageExtents(image, fileLength);
    return image;
}

Image ReadImage(std::span<const uint8_t> bytes) {
    Image image = ReadImageHeaders(bytes);
    CheckImageExtents(image, bytes.size());
    return image;
}

uint64_t ImageEnd(const Image& image) {
    // Takes the furthest end of anything the headers describe: the header size, each section's raw
    // data, the COFF symbol and string tables, and the certificate table.
    uint64_t end = image.sizeOfHeaders;
    for (const Section& section : image.sections) {
        if (section.rawSize != 0) {
            end = std::max(end, uint64_t{section.rawPointer} + section.rawSize);
        }
    }
    if (image.pointerToSymbolTable != 0) {
        // The string table follows the 18-byte symbols and begins with its own length. Example: a
        // table at 0x10000 with 10 symbols puts the strings at 0x100B4, and a length of 0x20 ends
        // them at 0x100D4. A length beyond the bytes held is taken as 4.
        const uint64_t strings =
            image.pointerToSymbolTable + SymbolSize * uint64_t{image.symbolCount};
        uint64_t stringsSize = 4; // at least the table's own length
        if (strings + 4 <= image.bytes.size()) {
            stringsSize = std::max<uint64_t>(4, ReadU32(image.bytes, strings, "the string table"));
        }
        end = std::max(end, strings + stringsSize);
    }
    const DataDirectory certificates = image.Directory(CertificateDirectory);
    if (certificates.size != 0) {
        end = std::max(end, uint64_t{certificates.address} + certificates.size);
    }
    return end;
}

void CheckSumming::AddWord(uint64_t at, uint32_t word) {
    // Words starting within the 4-byte checksum field are left out, so the old value there does
    // not affect the sum.
    if (at >= checkSumOffset_ && at < checkSumOffset_ + 4) {
        return;
    }
    sum_ += word;
    // Folds the carry back into the low 16 bits after each word, keeping the running sum small.
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
}

void CheckSumming::Add(std::span<const uint8_t> piece) {
    size_t i = 0;
    // A byte left over from an odd-length earlier piece pairs with this piece's first byte as the
    // word's low byte. The word's offset is one before the end of the earlier data.
    if (pending_ >= 0 && !piece.empty()) {
        AddWord(length_ - 1, static_cast<uint32_t>(pending_) | uint32_t{piece[0]} << 8);
        pending_ = -1;
        i = 1;
    }
    for (; i + 1 < piece.size(); i += 2) {
        AddWord(length_ + i, piece[i] | uint32_t{piece[i + 1]} << 8);
    }
    // An odd final byte waits for the next piece or for Sum.
    if (i < piece.size()) {
        pending_ = piece[i];
    }
    length_ += piece.size();
}

uint32_t CheckSumming::Sum() const {
    uint64_t sum = sum_;
    // Works on a copy, so Sum leaves the state unchanged and more pieces can still be added.
    if (pending_ >= 0) {
        // The last word of an odd length, its high byte zero.
        CheckSumming last = *this;
        last.pending_ = -1;
        last.AddWord(length_ - 1, static_cast<uint32_t>(pending_));
        sum = last.sum_;
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // After a final fold, the low 16 bits plus the byte length give the PE checksum. Example:
    // bytes 01 02 03 give words 0x0201 and 0x0003, sum 0x0204, and adding the length 3 gives
    // 0x0207.
    return static_cast<uint32_t>((sum & 0xFFFF) + length_);
}

uint32_t ComputeCheckSum(std::span<const uint8_t> bytes, size_t checkSumOffset) {
    CheckSumming summing(checkSumOffset);
    summing.Add(bytes);
    return summing.Sum();
}

const Section& ResourceSection(const Image& image) {
    const DataDirectory directory = image.Directory(ResourceDirectory);
    // A zero address and size means the image has no resources.
    if (directory.address == 0 && directory.size == 0) {
        Fail("has no resource section");
    }
    const Section* section = image.SectionAt(directory.address);
    if (section == nullptr) {
        Fail("the resource directory at RVA " + Hex(directory.address) + " lies in no section");
    }
    // The directory must open its section, since the whole section is replaced and anything before
    // the directory in it would be lost.
    if (section->virtualAddress != directory.address) {
        Fail("the resource directory does not begin its section (" + SectionLabel(*section) +
             "); fa2 rebuilds only a section of resources alone");
    }
    return *section;
}

BytesAround ReplaceResourceSection(const Image& image, const BytesAround& newSection) {
    // A certificate table signs exact bytes and sits at a file offset, so a signed image is
    // refused before any change.
    if (image.Signed()) {
        Fail("is already signed (it carries a certificate table); signing comes last: build "
             "from an unsigned stub, then sign the result");
    }
    const Section& resources = ResourceSection(image);
    MovePlan plan;
    // The index comes from the reference's position within the sections vector.
    plan.resourceIndex = static_cast<size_t>(&resources - image.sections.data());
    // All checks run before any output is built, so a failure leaves nothing half-made.
    CheckLayout(image, plan.resourceIndex);
    for (size_t i = plan.resourceIndex + 1; i < image.sections.size(); ++i) {
        CheckMovableSection(image, image.sections[i]);
    }
    plan.staleFrom = resources.virtualAddress;
    plan.oldRawEnd = resources.rawPointer + resources.rawSize;
    const uint64_t sectionSize = newSection.Size();
    // Example: a new section of 0x2100 bytes with file alignment 0x200 takes 0x2200 raw bytes;
    // with an old rawSize of 0x1A00, deltaRaw is 0x800.
    const uint64_t newRawSize = AlignUp(sectionSize, image.fileAlignment);
    plan.deltaRaw = static_cast<int64_t>(newRawSize) - resources.rawSize;
    // The virtual shift compares ends rounded to the section alignment. Example: resources at
    // 0x5000 mapping 0x1800 end at 0x7000, and a new 0x2100 bytes end at 0x8000, so deltaVirtual
    // is 0x1000; it is negative when the section shrinks.
    const uint64_t oldVirtualEnd = AlignUp(
        uint64_t{resources.virtualAddress} + resources.MappedSize(), image.sectionAlignment);
    const uint64_t newVirtualEnd =
        AlignUp(uint64_t{resources.virtualAddress} + sectionSize, image.sectionAlignment);
    plan.deltaVirtual = static_cast<int64_t>(newVirtualEnd) - static_cast<int64_t>(oldVirtualEnd);
    CheckDirectories(image, plan);
    CheckRelocations(image, plan);

    // The file: headers and earlier sections as they are, the new resource
    // data with zero fill to the file alignment, then every later byte
    // (sections, symbol table, anything else) shifted as one piece.
    BytesAround around;
    around.outside = newSection.outside;
    std::vector<uint8_t>& out = around.before; // every header lies before the section
    // out holds everything before the old resource data, which CheckLayout ensures includes every
    // header patched below.
    out.assign(image.bytes.begin(), image.bytes.begin() + resources.rawPointer);
    out.insert(out.end(), newSection.before.begin(), newSection.before.end());
    std::vector<uint8_t>& after = around.after;
    after = newSection.after;
    // Zero fill from sectionSize to newRawSize keeps later data on its file alignment.
    after.resize(after.size() + (newRawSize - sectionSize), 0);
    after.insert(after.end(), image.bytes.begin() + plan.oldRawEnd, image.bytes.end());

    // Section header fields: virtual size at 8, virtual address at 12, raw size at 16, raw pointer
    // at 20, relocations at 24 and line numbers at 28.
    PutU32(out, resources.headerOffset + 8, Checked32(int64_t(sectionSize), "resource size"));
    PutU32(out, resources.headerOffset + 16, Checked32(int64_t(newRawSize), "resource size"));
    for (size_t i = 0; i < image.sections.size(); ++i) {
        const Section& section = image.sections[i];
        // Only later sections move; earlier ones keep their addresses and data pointers.
        if (i > plan.resourceIndex) {
            PutU32(out, section.headerOffset + 12,
                   Checked32(section.virtualAddress + plan.deltaVirtual, "section address"));
            if (section.rawSize != 0) {
                PutU32(out, section.headerOffset + 20,
                       MovedPointer(section.rawPointer, image, plan, "a section's data pointer"));
            }
        }
        // The COFF relocation and line-number pointers of every section move only when they lie
        // after the resource data.
        PutU32(out, section.headerOffset + 24,
               MovedPointer(section.relocationsPointer, image, plan, "a section's relocations"));
        PutU32(out, section.headerOffset + 28,
               MovedPointer(section.lineNumbersPointer, image, plan, "a section's line numbers"));
    }
    PutU32(out, image.fileHeaderOffset + 8,
           MovedPointer(image.pointerToSymbolTable, image, plan, "the symbol table"));

    const size_t optional = image.optionalHeaderOffset;
    // SizeOfInitializedData, at optional header offset 8, follows the raw change only when the
    // resource section counts as initialized data, and it is floored at zero.
    if ((resources.characteristics & SectionInitializedData) != 0) {
        const uint32_t initialized =
            ReadU32(image.bytes, optional + 8, "the initialized data size");
        PutU32(out, optional + 8,
               static_cast<uint32_t>(std::max<int64_t>(0, int64_t{initialized} + plan.deltaRaw)));
    }
    // SizeOfImage, at 56, shifts by the virtual change.
    PutU32(out, optional + 56, Checked32(image.sizeOfImage + plan.deltaVirtual, "image size"));
    PutU32(out, image.DirectoryOffset(ResourceDirectory) + 4,
           Checked32(int64_t(sectionSize), "resource size"));
    const DataDirectory relocations = image.Directory(BaseRelocationDirectory);
    // A relocation directory in a later section moved with that section, so its RVA shifts; one
    // lying before the resource section stays.
    if (relocations.size != 0 && relocations.address >= plan.staleFrom) {
        PutU32(out, image.DirectoryOffset(BaseRelocationDirectory),
               Checked32(relocations.address + plan.deltaVirtual, "relocation address"));
    }
    return around;
}

void SetCheckSum(BytesAround& image, size_t checkSumOffset,
                 const std::function<void(CheckSumming&)>& sumOutside) {
    CheckSumming summing(checkSumOffset);
    summing.Add(image.before);
    // The callback runs only when there are outside bytes, and it feeds them into the same
    // summing. Because Sum adds the total length, it must add exactly those bytes, in order.
    if (image.outside != 0) {
        sumOutside(summing);
    }
    summing.Add(image.after);
    // The checksum field lies in before, with the headers, and AddWord skipped it, so writing it
    // last does not change the sum.
    PutU32(image.before, checkSumOffset, summing.Sum());
}

std::vector<uint8_t> ReplaceResourceSection(const Image& image,
                                            std::span<const uint8_t> newSection) {
    BytesAround around =
        ReplaceResourceSection(image, BytesAround{{newSection.begin(), newSection.end()}, 0, {}});
    SetCheckSum(around, image.CheckSumOffset(), {});
    std::vector<uint8_t> out = std::move(around.before);
    out.insert(out.end(), around.after.begin(), around.after.end());
    return out;
}

} // namespace pe
