// The resource tree of a PE image (type, name, language), read with every
// offset checked, changed, and laid out again as a resource section.
#pragma once

#include "tools/fa2/pe/pe_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

inline constexpr uint16_t JapaneseLanguage = 1041;
inline constexpr uint16_t ResourceTypeDialog = 5;
inline constexpr uint16_t ResourceTypeManifest = 24;

// A resource type, name or language: a string or a 16-bit number.
struct ResourceId {
    std::optional<std::u16string> name;
    uint16_t id = 0;

    static ResourceId Named(const std::string& ascii);
    static ResourceId Number(uint16_t id) { return {std::nullopt, id}; }
    bool operator==(const ResourceId& other) const = default;
    // "UPDATE" or "102"; non-ASCII characters as \uXXXX.
    std::string Text() const;
};

// The 16 bytes that head every directory table; kept as read.
struct DirectoryTableHeader {
    uint32_t characteristics = 0;
    uint32_t timeDateStamp = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
};

struct ResourceData {
    ResourceId language;
    uint32_t codePage = 0;
    uint32_t reserved = 0;
    std::vector<uint8_t> bytes; // empty when the tree was read without them (size says)
    uint32_t size = 0;          // as the data entry gives it
};

struct ResourceName {
    ResourceId name;
    DirectoryTableHeader table;
    std::vector<ResourceData> languages;
};

struct ResourceType {
    ResourceId type;
    DirectoryTableHeader table;
    std::vector<ResourceName> names;
};

struct ResourceTree {
    DirectoryTableHeader table;
    std::vector<ResourceType> types;
};

// The tree of the image's resource section. Throws ImageProblem for an
// offset outside the section, a tree deeper or shallower than three levels,
// data outside the file, or more entries than a sane image holds. The bytes
// of a resource larger than largestCopied are not copied (fa2 test, which
// reads the package where it lies), nor those beyond the bytes read of an
// image read from its front (ReadImageFront); size tells their size.
ResourceTree ReadResourceTree(const Image& image, uint32_t largestCopied = UINT32_MAX);

// Where a resource's bytes lie, as its data entry says.
struct ResourceExtent {
    uint32_t rva = 0;
    uint32_t size = 0;
};

// The extent of the resource in exactly this language, read from the
// resource directory alone, or none: for an image read with
// ReadImageHeaders, whose file need hold only the directory (throws
// ImageProblem when it does not).
std::optional<ResourceExtent> FindResourceExtent(const Image& image, const ResourceId& type,
                                                 const ResourceId& name, uint16_t language);

// Every resource of this type and name, in any language.
const ResourceName* FindResourceName(const ResourceTree& tree, const ResourceId& type,
                                     const ResourceId& name);
// The resource in exactly this language, or null.
const ResourceData* FindResourceData(const ResourceTree& tree, const ResourceId& type,
                                     const ResourceId& name, uint16_t language);

// Adds the resource, or replaces the bytes of the one in that language,
// placing new entries where the directory order puts them (named entries
// first, by name; then numbers, ascending).
void SetResource(ResourceTree& tree, const ResourceId& type, const ResourceId& name,
                 uint16_t language, std::vector<uint8_t> bytes);

// A resource of size bytes that are not held in the tree (SetResource
// otherwise): the section is laid out around them.
void SetResourceHeldOutside(ResourceTree& tree, const ResourceId& type, const ResourceId& name,
                            uint16_t language, uint32_t size);

// The tree as a resource section at the given RVA: the directory tables
// (root, types, names), the data entries, the name strings, then each
// resource's bytes on an 8-byte boundary. Throws ImageProblem when a
// resource's bytes are not held.
std::vector<uint8_t> LayOutResourceSection(const ResourceTree& tree, uint32_t sectionRva);

// LayOutResourceSection around the bytes of the one resource whose bytes
// the tree does not hold (SetResourceHeldOutside): outside is their size
// (0 when every resource's bytes are held), and they would lie between
// before and after. Throws ImageProblem when more than one is not held.
BytesAround LayOutResourceSectionAround(const ResourceTree& tree, uint32_t sectionRva);

} // namespace pe
