// UPDATE.EXE as fa2 sees it: an image whose resource "UPDATE" 102 (language
// 1041) is the package and whose "UPDATE" 103 is the package's CRC-32.
#pragma once

#include "archive/crc32.h"
#include "tools/fa2/pe/pe_image.h"
#include "tools/fa2/pe/resource_tree.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline const pe::ResourceId UpdateType = pe::ResourceId::Named("UPDATE");
inline const pe::ResourceId PackageName = pe::ResourceId::Number(102);
inline const pe::ResourceId IntegrityName = pe::ResourceId::Number(103);

// The package resource's bytes; throws ToolError naming path when the image
// cannot be read or carries no package in language 1041.
std::vector<uint8_t> PackageFromImage(const std::string& path, std::span<const uint8_t> image);

// The package as start-up takes it from the image: PackageFromImage, and
// throws ToolError naming path with IntegrityRefusal when the integrity
// record refuses it.
std::vector<uint8_t> StartupPackageFromImage(const std::string& path,
                                             std::span<const uint8_t> image);

// What the program makes of the image's integrity record for the package
// (CheckIntegrityRecord), and the record's bytes (empty when there is none).
struct ImageIntegrity {
    IntegrityCheck check;
    std::vector<uint8_t> record;
    uint32_t recordSize = 0; // the record's size, also where its bytes are not held
};
ImageIntegrity IntegrityOfImage(const pe::ResourceTree& tree, DWORD packageCrc);

// Why start-up refuses the package (whose CRC-32 is packageCrc) by its
// integrity record, and where the updater stops: a record of another size
// than 4, or a CRC-32 other than the package's (both named). Empty when the
// program runs the package.
std::string IntegrityRefusal(const ImageIntegrity& integrity, DWORD packageCrc);

// Where the package resource and the integrity record lie in the file of an
// image whose headers are read (ReadImageHeaders, on as much of the file as
// holds its resource directory) and checked against the file's length:
// file offsets and sizes, the record's absent when there is none. None when
// they cannot be found so (no package resource in language 1041, a resource
// outside its section's data, a directory beyond the bytes read: throws
// pe::ImageProblem for that), and PackageFromImage then says why.
struct ResourcePlace {
    uint64_t offset = 0;
    uint32_t size = 0;
};
struct ImagePackagePlace {
    ResourcePlace package;
    std::optional<ResourcePlace> record;
};
std::optional<ImagePackagePlace> FindImagePackage(const pe::Image& headers);

// One thing fa2 test says of an image: a fact that the program or Windows
// needs ("PE32", "Windows GUI subsystem", ...), or a problem in its place.
struct ImageFact {
    bool problem = false;
    std::string text;
};

// What the program's image needs whether it carries a package yet or not:
// PE32 for i386, or PE32+ for x64 (the 64-bit test build); the Windows GUI
// subsystem; the wizard's dialog 101; the application manifest.
std::vector<ImageFact> CheckProgramImage(const pe::Image& image, const pe::ResourceTree& tree);

// Why fa2 build cannot make an UPDATE.EXE from this stub: each problem of
// CheckProgramImage, a package it carries already (resource "UPDATE" 102),
// a signature (signing comes last). Empty when it can.
std::vector<std::string> StubProblems(const pe::Image& image, const pe::ResourceTree& tree);

// How the file's length differs from the end its headers give (ImageEnd):
// "truncated: ..." or "extended: ..." with the number of bytes, and where
// the package resource lies and how much of it the file holds. Empty when
// the lengths agree or the headers cannot be read (ReadImage says why).
std::string ImageLengthProblem(std::span<const uint8_t> bytes);

// The integrity record's 4 bytes for a package of this CRC-32.
std::vector<uint8_t> IntegrityRecord(DWORD packageCrc);

// An UPDATE.EXE laid out around its package, which stays where it is: the
// image's bytes before the package, then its packageSize bytes, then the
// bytes after; the PE checksum at checkSumOffset is set with
// pe::SetCheckSum once the package's bytes have been summed.
struct UpdateImageAround {
    pe::BytesAround image;
    size_t checkSumOffset = 0;
};

// A copy of the stub carrying a package (of packageSize bytes, CRC-32
// packageCrc) and its integrity record in language 1041, each added or
// replaced; resources of the same type and id in other languages are
// dropped (the program must find ours). With timeStamp, the file header's
// TimeDateStamp is set to it (seconds since 1970). Throws pe::ImageProblem
// for a stub fa2 cannot use.
UpdateImageAround BuildUpdateImage(std::span<const uint8_t> stub, uint32_t packageSize,
                                   DWORD packageCrc, std::optional<uint32_t> timeStamp,
                                   std::vector<std::string>* notes);
