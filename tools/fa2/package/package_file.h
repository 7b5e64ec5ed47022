// Reading a package file into memory and opening its directory with the
// program's own reader (OpenPackage on the bytes in memory).
#pragma once

#include "archive/package.h"
#include "tools/fa2/pe/update_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class InputFile;
class OutputFile;

// Throws ToolError naming path when the opened file is a folder or larger
// than 32-bit offsets reach.
void CheckPackableFile(const InputFile& file, const std::string& path);

// The whole file; throws ToolError naming path when it cannot be read or is
// larger than 32-bit offsets reach.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The first count bytes of the file (fewer when it is shorter); throws
// ToolError naming path when it cannot be read.
std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count);

// The bytes begin as a package (its magic) or an UPDATE.EXE ("MZ") does.
bool LooksLikePackageOrImage(std::span<const uint8_t> start);

// A package as fa2 reads it: a package file, or the package resource of an
// UPDATE.EXE, read from the file piece by piece where it lies (or, where it
// is held in memory, from there). Move-only: a view may point into image.
struct PackageFile {
    std::string path; // as the user gave it, for messages
    DWORD length = 0;
    PackageHeader header{};     // valid when length holds at least 16
    std::vector<uint8_t> image; // fa2 test: the whole UPDATE.EXE when the package came from one

    PackageFile() = default;
    PackageFile(PackageFile&&) = default;
    PackageFile& operator=(PackageFile&&) = default;

    // count bytes of the package from offset; throws ToolError naming path
    // when they lie past its end or cannot be read.
    void Read(uint64_t offset, uint8_t* into, size_t count) const;
    // The whole package in memory (build, which makes an image around it).
    std::vector<uint8_t> Bytes() const;
    // The package's bytes given to take in order, a mebibyte at a time.
    void ForEachPiece(const std::function<void(std::span<const uint8_t>)>& take) const;
    // The package's CRC-32, read through once.
    DWORD Crc32() const;

    // Where the bytes come from: the file from start on, a temporary file
    // fa2 made, or memory.
    std::shared_ptr<InputFile> input;
    std::shared_ptr<OutputFile> made;
    uint64_t start = 0;
    std::vector<uint8_t> held;
    std::span<const uint8_t> memory;
};

// A package file, or the package of an UPDATE.EXE (a file that begins with
// "MZ") as start-up takes it: refused when the image's integrity record does
// not match it. The package stays in the file: only the image's headers and
// resource directory, and the package's header, are read here (the image is
// read whole only to say why its package cannot be found). Throws ToolError
// naming path when neither can be read.
PackageFile ReadPackageFile(const std::string& path);

// count bytes of the file from offset; throws ToolError naming path when
// they cannot be read.
void ReadFileAt(InputFile& input, const std::string& path, uint64_t offset, uint8_t* into,
                size_t count);

// The whole file that input reads, from its start, given to take a
// mebibyte at a time.
void ReadFilePieces(InputFile& input, const std::function<void(std::span<const uint8_t>)>& take);

// The PE checksum of the whole file that input reads, read through once.
uint32_t FileCheckSum(InputFile& input, size_t checkSumOffset);

// The integrity record of the image whose package file is, read where it
// lies (place.record), judged against the package's CRC-32 as start-up
// judges it (CheckIntegrityCrc).
ImageIntegrity IntegrityInPlace(const PackageFile& file, const ImagePackagePlace& place,
                                DWORD packageCrc);

// The image that input reads, its headers taken from the front of the file
// (ReadImageFront) and given to take: the front read in growing pieces
// (256 KiB, then eight times as much each time) for as long as take throws
// pe::ImageProblem, which it does while it needs bytes beyond them. false
// when even the whole file gives one. The image refers to the front only
// while take runs.
bool ReadImageFromFront(InputFile& input, const std::function<void(const pe::Image&)>& take);

// The package of length bytes that fa2 wrote into made (build's package
// of a folder), named label in messages, its header read.
PackageFile MadePackageFile(const std::string& label, std::shared_ptr<OutputFile> made,
                            uint32_t length);

// The package of size bytes at offset in the file that input reads (an
// image's package resource where it lies), its header read.
PackageFile PackageFileAt(const std::string& path, std::shared_ptr<InputFile> input,
                          uint64_t offset, uint32_t size);

// The file's bytes taken apart as a package file or an UPDATE.EXE, judging
// nothing but what it takes to find the package: for fa2 test, which reports
// the rest. Throws ToolError naming path when an image carries no package.
PackageFile TakePackageFile(const std::string& path, std::vector<uint8_t> bytes);

// Why OpenPackage refused a package, in words: too short, wrong magic,
// directory offset outside the file, entry count beyond 32-bit sizes, a
// plain directory past the end of the file, a compressed directory too short
// for its entries or damaged (with the kind of damage and where). Empty when
// it opened.
std::string OpenFailureText(const PackageOpenResult& result);

// How the package's length differs from where its directory says it ends:
// "truncated: ..." when the file ends before a plain directory's last entry,
// before the compressed directory begins, or inside it; "extended: ..." when
// bytes follow a plain directory's last entry or the compressed directory's
// end marker; each with the number of bytes. Empty when they agree, or when
// the header tells nothing (too short, wrong magic).
std::string PackageLengthProblem(const PackageOpenResult& result);

// fa2's own rule for a header, stricter than the program's: a directory
// offset within the header, which no writer makes. Empty when the header
// keeps it. What only fa2 requires is a warning (or a finding of fa2 test),
// never a refusal of a package that the program opens.
std::string StricterHeaderProblem(const PackageHeader& header);

struct DirectoryFree {
    void operator()(PackageHeader* directory) const { GlobalFree(directory); }
};

// A PackageDirectory block as OpenPackage gives it, freed with the object.
struct OpenedDirectory {
    std::unique_ptr<PackageHeader, DirectoryFree> directory;
    PackageOpenResult result; // the program's account of the opening

    std::vector<PackageEntry> Entries() const;
    // The member that the program finds for name (FindPackageMember): its
    // index in directory order, or none.
    std::optional<size_t> Find(const char* name) const;
};

// The directory as OpenPackage decodes it, or none (result tells why).
OpenedDirectory TryOpenDirectory(const PackageFile& file);

// The directory as OpenPackage decodes it; throws ToolError naming the file
// with OpenFailureText when OpenPackage refuses the package.
OpenedDirectory OpenDirectory(const PackageFile& file);

// OpenDirectory, with a warning on stderr for each rule of fa2's own that
// the header breaks.
OpenedDirectory ReadDirectory(const PackageFile& file);
