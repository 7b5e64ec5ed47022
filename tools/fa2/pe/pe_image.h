// PE32 and PE32+ images: reading the headers with every field checked
// against the file, the PE checksum, and writing a copy whose resource
// section is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

// What is wrong with an image; the message reads after "fa2: FILE: ".
class ImageProblem : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Bounds-checked little-endian reads; each throws ImageProblem naming what
// it was reading when the field lies outside the bytes.
uint16_t ReadU16(std::span<const uint8_t> bytes, uint64_t offset, const char* what);
uint32_t ReadU32(std::span<const uint8_t> bytes, uint64_t offset, const char* what);
uint64_t ReadU64(std::span<const uint8_t> bytes, uint64_t offset, const char* what);

inline constexpr uint16_t MachineI386 = 0x014C;
inline constexpr uint16_t MachineAmd64 = 0x8664;
inline constexpr uint16_t Pe32Magic = 0x010B;
inline constexpr uint16_t Pe32PlusMagic = 0x020B;
inline constexpr uint16_t SubsystemWindowsGui = 2;

inline constexpr uint32_t SectionContainsCode = 0x00000020;
inline constexpr uint32_t SectionInitializedData = 0x00000040;
inline constexpr uint32_t SectionDiscardable = 0x02000000;
inline constexpr uint32_t SectionExecute = 0x20000000;
inline constexpr uint32_t SectionWrite = 0x80000000;

enum DirectoryIndex : size_t {
    ExportDirectory = 0,
    ImportDirectory = 1,
    ResourceDirectory = 2,
    CertificateDirectory = 4, // a file offset, not an RVA
    BaseRelocationDirectory = 5,
    DebugDirectory = 6,
};

struct Section {
    std::string name; // the 8 name bytes up to their first NUL
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawPointer = 0;
    uint32_t relocationsPointer = 0;
    uint32_t lineNumbersPointer = 0;
    uint32_t characteristics = 0;
    size_t headerOffset = 0; // where its 40-byte header lies in the file

    // The extent the loader maps: VirtualSize, or SizeOfRawData when 0.
    uint32_t MappedSize() const { return virtualSize != 0 ? virtualSize : rawSize; }
    bool ContainsRva(uint32_t rva) const {
        return rva >= virtualAddress && rva - virtualAddress < MappedSize();
    }
};

struct DataDirectory {
    uint32_t address = 0; // RVA; a file offset for the certificate table
    uint32_t size = 0;
};

// The parsed headers of an image. bytes refers to the caller's buffer,
// which must outlive the Image.
struct Image {
    std::span<const uint8_t> bytes; // the file, or its front (ReadImageFront)
    uint64_t fileLength = 0;        // the whole file's length
    bool pe32Plus = false;
    uint16_t machine = 0;
    uint16_t subsystem = 0;
    uint32_t pointerToSymbolTable = 0;
    uint32_t symbolCount = 0;
    uint64_t imageBase = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t checkSum = 0;
    size_t fileHeaderOffset = 0;     // the COFF file header, after "PE\0\0"
    size_t optionalHeaderOffset = 0; // its first field is Magic
    std::vector<Section> sections;   // in section-table order
    std::vector<DataDirectory> directories;

    DataDirectory Directory(size_t index) const {
        return index < directories.size() ? directories[index] : DataDirectory{};
    }
    size_t CheckSumOffset() const { return optionalHeaderOffset + 64; }
    size_t DirectoryOffset(size_t index) const {
        return optionalHeaderOffset + (pe32Plus ? 112 : 96) + 8 * index;
    }
    // The section whose mapped extent holds rva, or null.
    const Section* SectionAt(uint32_t rva) const;
    // The file offset of [rva, rva + size), which must lie in one section's
    // raw data; throws ImageProblem naming what otherwise.
    uint64_t FileOffsetAt(uint32_t rva, uint32_t size, const char* what) const;
    // Their bytes; throws ImageProblem also when they lie beyond the bytes
    // read (the front of a file).
    std::span<const uint8_t> BytesAt(uint32_t rva, uint32_t size, const char* what) const;
    bool Signed() const { return Directory(CertificateDirectory).size != 0; }
};

// "MZ" at the start: an executable image rather than a package.
bool LooksLikeImage(std::span<const uint8_t> bytes);

// Reads and checks the headers, the section table and the data directories
// against the file; throws ImageProblem for anything that is not a PE32 or
// PE32+ image or lies outside the file.
Image ReadImage(std::span<const uint8_t> bytes);

// The checks that ReadImage adds to ReadImageHeaders: the sections' data
// and the certificate table lie within a file of fileLength bytes. Throws
// ImageProblem naming what does not.
void CheckImageExtents(const Image& image, uint64_t fileLength);

// ReadImage of a file of fileLength bytes from its front alone: the headers
// read from front, checked against the whole file's length. What lies
// beyond front cannot be read from the image (ImageProblem).
Image ReadImageFront(std::span<const uint8_t> front, uint64_t fileLength);

// ReadImage without asking that the sections' data and the certificate
// table lie in the file: for telling how much of a truncated file is
// missing.
Image ReadImageHeaders(std::span<const uint8_t> bytes);

// Where the file ends by its headers: after the headers, the last
// section's data, the COFF symbol table with its string table, and the
// certificate table, whichever ends last.
uint64_t ImageEnd(const Image& image);

// The PE checksum of the file: its 16-bit little-endian words summed with
// carries folded back, the 4 bytes at checkSumOffset left out, plus the
// file's length.
uint32_t ComputeCheckSum(std::span<const uint8_t> bytes, size_t checkSumOffset);

// ComputeCheckSum over a file given piece by piece, front to back.
class CheckSumming {
  public:
    explicit CheckSumming(size_t checkSumOffset) : checkSumOffset_(checkSumOffset) {}
    void Add(std::span<const uint8_t> piece);
    uint32_t Sum() const;

  private:
    void AddWord(uint64_t at, uint32_t word);

    size_t checkSumOffset_;
    uint64_t sum_ = 0;
    uint64_t length_ = 0;
    int pending_ = -1; // the low byte of a word whose high byte is still to come
};

// Bytes laid out around others that are not held here (a package that
// stays in its file): before, then `outside` bytes, then after.
struct BytesAround {
    std::vector<uint8_t> before;
    uint64_t outside = 0;
    std::vector<uint8_t> after;

    uint64_t Size() const { return before.size() + outside + after.size(); }
};

// ReplaceResourceSection of a section laid out around bytes not held: the
// image around the same bytes, every header in before, its checksum left
// as the stub's until SetCheckSum.
BytesAround ReplaceResourceSection(const Image& image, const BytesAround& newSection);

// Puts the image's PE checksum at checkSumOffset (in before), summing the
// bytes not held through sumOutside, which adds them to the sum in order.
void SetCheckSum(BytesAround& image, size_t checkSumOffset,
                 const std::function<void(CheckSumming&)>& sumOutside);

// A copy of the image whose resource section holds newSection (laid out for
// the section's unchanged virtual address). The section's sizes, every later
// section and the file bytes after it move; the headers that describe them
// follow; the checksum is recomputed. Refuses (ImageProblem) an image that
// is signed, has no resource section, or whose later sections or data are
// referenced by anything the move would leave stale.
std::vector<uint8_t> ReplaceResourceSection(const Image& image,
                                            std::span<const uint8_t> newSection);

// The section that holds the resource directory; throws ImageProblem when
// the image has none or the directory does not begin its section.
const Section& ResourceSection(const Image& image);

} // namespace pe
