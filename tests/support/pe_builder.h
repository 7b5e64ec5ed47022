// Small PE32 and PE32+ images for tests, laid out independently of fa2's
// writer: code, data holding a relocated pointer into the code, resources,
// base relocations, a discardable debug-like section, a COFF symbol table and
// optionally a certificate table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace petest {

struct TestResource {
    std::string typeName; // used when not empty; else typeId
    uint16_t typeId = 0;
    uint16_t id = 0;
    uint16_t language = 1041;
    std::vector<uint8_t> bytes;
};

struct TestImageOptions {
    bool pe32Plus = false;
    uint16_t subsystem = 2;
    bool withResources = true;
    std::vector<TestResource> resources;
    bool relocations = true;             // .reloc after .rsrc
    bool debugSection = true;            // discardable ".debug" after .reloc
    bool writableAfterResources = false; // a writable ".late" after .rsrc
    bool pointerIntoResources = false;   // .data's pointer targets .rsrc
    bool symbolTable = true;             // COFF symbols after the last section
    bool certificate = false;            // a certificate table at the end
};

// The usual program resources: dialog 101 (1041) and manifest 1 (1033).
std::vector<TestResource> ProgramResources();

std::vector<uint8_t> BuildTestImage(const TestImageOptions& options);

// Offsets of header fields of an image BuildTestImage made.
inline constexpr size_t TestPeOffset = 0x80;
inline constexpr size_t TestOptionalHeader = TestPeOffset + 24;

} // namespace petest
