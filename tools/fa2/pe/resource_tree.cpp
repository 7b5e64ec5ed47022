/*
 * Reads a PE resource section into a three-level tree of type, name and language, and lays such a
 * tree back out as section bytes. TreeReader walks directory tables by offsets from the section's
 * start. Every read it makes is bounds-checked, and it keeps running limits on entries visited and
 * on data bytes claimed. ReadResourceTree builds the whole tree, while FindResourceExtent follows
 * only the entries that match. SetResource and SetResourceHeldOutside insert nodes in the order a
 * directory must hold them. LayOutResourceSectionAround first reserves a place for every table,
 * data entry, name string and data block, then writes them, leaving out the bytes of at most one
 * resource held outside.
 */
#include "tools/fa2/pe/resource_tree.h"

#include <algorithm>
#include <cstdio>

namespace pe {

namespace {

// Sizes in bytes of a directory table header, a directory entry and a data entry. In an entry word
// the high bit marks a name string (first word) or a subdirectory (second word).
constexpr uint32_t TableHeaderSize = 16;
constexpr uint32_t EntrySize = 8;
constexpr uint32_t DataEntrySize = 16;
constexpr uint32_t HighBit = 0x80000000;
constexpr uint32_t DataAlignment = 8;
// More than any real program carries; a bound on hostile trees whose
// entries share subdirectories.
constexpr size_t MostEntries = 65536;

[[noreturn]] void Fail(const std::string& message) {
    throw ImageProblem(message);
}

// Rounds up to a multiple of alignment. For example, AlignUp(13, 8) = (13 + 7) / 8 * 8 = 16.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Every offset it reads is relative to the section's first byte, and each read throws when it
// falls outside section_. One reader keeps visited_ and totalBytes_ across all of its calls, so
// the limits apply to the whole walk rather than to one table.
class TreeReader {
  public:
    TreeReader(const Image& image, std::span<const uint8_t> section,
               uint32_t largestCopied = UINT32_MAX)
        : image_(image), section_(section), largestCopied_(largestCopied) {}

    DirectoryTableHeader TableHeader(uint32_t offset) {
        DirectoryTableHeader header;
        header.characteristics = ReadU32(section_, offset, "a resource directory");
        header.timeDateStamp = ReadU32(section_, offset + 4, "a resource directory");
        header.majorVersion = ReadU16(section_, offset + 8, "a resource directory");
        header.minorVersion = ReadU16(section_, offset + 10, "a resource directory");
        return header;
    }

    // The entries of the table at offset: (id, the entry's second word).
    std::vector<std::pair<ResourceId, uint32_t>> Entries(uint32_t offset) {
        // The count is the named entries plus the numbered ones. It is summed in 32 bits so that
        // two counts near 65535 do not wrap.
        const uint32_t count = uint32_t{ReadU16(section_, offset + 12, "a resource directory")} +
                               ReadU16(section_, offset + 14, "a resource directory");
        std::vector<std::pair<ResourceId, uint32_t>> entries;
        for (uint32_t i = 0; i < count; ++i) {
            // This is counted across every table read, so shared subdirectories that are reached
            // many times still stop after MostEntries entries in total.
            if (++visited_ > MostEntries) {
                Fail("the resource tree has more than " + std::to_string(MostEntries) + " entries");
            }
            // Computed in 64 bits so that a large table offset plus 16 + 8*i cannot wrap before
            // ReadU32 checks it.
            const uint64_t at = offset + TableHeaderSize + uint64_t{EntrySize} * i;
            const uint32_t first = ReadU32(section_, at, "a resource directory entry");
            const uint32_t second = ReadU32(section_, at + 4, "a resource directory entry");
            entries.emplace_back(Id(first), second);
        }
        return entries;
    }

    // A type or name entry must point to a further table, so its high bit must be set. The offset
    // returned is relative to the section, and level names the table expected, for the message.
    static uint32_t Subdirectory(uint32_t second, const char* level) {
        if ((second & HighBit) == 0) {
            Fail(std::string("the resource tree has data where a ") + level + " directory belongs");
        }
        return second & ~HighBit;
    }

    // A language entry must point to a data entry, so its high bit must be clear. The RVA and size
    // are the data entry's first two words.
    ResourceExtent Extent(uint32_t second) {
        if ((second & HighBit) != 0) {
            Fail("the resource tree is deeper than type, name and language");
        }
        return {ReadU32(section_, second, "a resource data entry"),
                ReadU32(section_, uint64_t{second} + 4, "a resource data entry")};
    }

    ResourceData Data(ResourceId language, uint32_t second) {
        ResourceData data;
        data.language = std::move(language);
        const auto [rva, size] = Extent(second);
        data.codePage = ReadU32(section_, uint64_t{second} + 8, "a resource data entry");
        data.reserved = ReadU32(section_, uint64_t{second} + 12, "a resource data entry");
        // The sum covers every data entry this reader has read. Because it may not pass the file's
        // length, the bytes copied in total stay bounded even when many entries point at the same
        // data.
        totalBytes_ += size;
        if (totalBytes_ > image_.fileLength) {
            Fail("the resource data entries overlap (they add up to more than the file)");
        }
        data.size = size;
        // Throws unless [rva, rva + size) lies within one section's raw data.
        const uint64_t offset = image_.FileOffsetAt(rva, size, "resource data");
        // The bytes are copied only when they are no larger than largestCopied_ and lie within the
        // bytes read. Otherwise bytes stays empty while size is kept, so a resource with a nonzero
        // size then counts as HeldOutside.
        if (size <= largestCopied_ && offset + size <= image_.bytes.size()) {
            const std::span<const uint8_t> bytes = image_.bytes.subspan(offset, size);
            data.bytes.assign(bytes.begin(), bytes.end());
        }
        return data;
    }

  private:
    // With the high bit clear, the low 16 bits are the number. With it set, the rest is the
    // section offset of a 16-bit unit count followed by that many UTF-16 units; for example,
    // 0x80000120 names the string at offset 0x120.
    ResourceId Id(uint32_t first) {
        if ((first & HighBit) == 0) {
            return ResourceId::Number(static_cast<uint16_t>(first));
        }
        const uint32_t offset = first & ~HighBit;
        const uint16_t length = ReadU16(section_, offset, "a resource name");
        ResourceId id;
        id.name.emplace();
        for (uint32_t i = 0; i < length; ++i) {
            id.name->push_back(ReadU16(section_, uint64_t{offset} + 2 + 2 * i, "a resource name"));
        }
        return id;
    }

    const Image& image_;
    std::span<const uint8_t> section_;
    uint32_t largestCopied_;
    size_t visited_ = 0;
    uint64_t totalBytes_ = 0;
};

// Named entries first, by name (code unit order; names are stored in upper
// case), then numbers in ascending order.
bool ComesBefore(const ResourceId& a, const ResourceId& b) {
    if (a.name.has_value() != b.name.has_value()) {
        return a.name.has_value();
    }
    return a.name ? *a.name < *b.name : a.id < b.id;
}

// key is a pointer to the member holding the id. The function returns the node whose id equals id;
// otherwise it inserts a value-initialized node before the first node that id ComesBefore, which
// keeps an ordered vector ordered. The insertion can invalidate references to other nodes of the
// same vector.
template <typename Node, typename Key>
Node& FindOrInsert(std::vector<Node>& nodes, Key key, const ResourceId& id) {
    auto at =
        std::find_if(nodes.begin(), nodes.end(), [&](const Node& node) { return node.*key == id; });
    if (at != nodes.end()) {
        return *at;
    }
    at = std::find_if(nodes.begin(), nodes.end(),
                      [&](const Node& node) { return ComesBefore(id, node.*key); });
    Node node{};
    node.*key = id;
    return *nodes.insert(at, std::move(node));
}

// Entries of one table in the order a directory must hold them: named, then
// numbered, each group as it stands.
template <typename Node, typename Key>
std::vector<const Node*> TableOrder(const std::vector<Node>& nodes, Key key) {
    // stable_partition moves named entries ahead of numbered ones and keeps the order within each
    // group. The pointers remain valid only while nodes is not changed.
    std::vector<const Node*> order;
    for (const Node& node : nodes) {
        order.push_back(&node);
    }
    std::stable_partition(order.begin(), order.end(),
                          [&](const Node* node) { return (node->*key).name.has_value(); });
    return order;
}

// The section's bytes but those of the one resource held outside (the hole),
// written by their offsets in the whole section.
class SectionWriter {
  public:
    // The buffer is size - holeSize long. For example, with size 100 and a hole of 20 bytes at 40,
    // section offset 70 is stored at index 50, and Take gives 40 bytes before, 20 outside and 40
    // after.
    SectionWriter(uint32_t size, uint32_t holeAt, uint32_t holeSize)
        : bytes_(size - holeSize, 0), holeAt_(holeAt), holeSize_(holeSize) {}

    void U16(uint32_t offset, uint16_t value) {
        bytes_[Place(offset)] = static_cast<uint8_t>(value);
        bytes_[Place(offset + 1)] = static_cast<uint8_t>(value >> 8);
    }
    void U32(uint32_t offset, uint32_t value) {
        for (uint32_t i = 0; i < 4; ++i) {
            bytes_[Place(offset + i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    void Table(uint32_t offset, const DirectoryTableHeader& header, uint16_t named,
               uint16_t numbered) {
        U32(offset, header.characteristics);
        U32(offset + 4, header.timeDateStamp);
        U16(offset + 8, header.majorVersion);
        U16(offset + 10, header.minorVersion);
        U16(offset + 12, named);
        U16(offset + 14, numbered);
    }
    void Bytes(uint32_t offset, const std::vector<uint8_t>& data) {
        if (!data.empty()) {
            std::copy(data.begin(), data.end(), bytes_.begin() + Place(offset));
        }
    }
    // before is the section up to the hole and after is everything past it, so Size() equals the
    // section's full size.
    BytesAround Take() {
        BytesAround around;
        around.before.assign(bytes_.begin(), bytes_.begin() + holeAt_);
        around.outside = holeSize_;
        around.after.assign(bytes_.begin() + holeAt_, bytes_.end());
        return around;
    }

  private:
    size_t Place(uint32_t offset) const {
        return offset >= holeAt_ + holeSize_ ? offset - holeSize_ : offset;
    }

    std::vector<uint8_t> bytes_;
    uint32_t holeAt_;
    uint32_t holeSize_;
};

// Where each piece goes, decided before anything is written.
class SectionLayout {
  public:
    // Aligns the current end up, reserves size bytes there and returns the start. For example,
    // with the end at 13, Reserve(20, 8) returns 16 and moves the end to 36. The cap keeps every
    // offset below 2^31, so the high bit that entry words use as a flag stays clear.
    uint32_t Reserve(uint64_t size, uint32_t alignment = 1) {
        const uint64_t at = AlignUp(static_cast<uint32_t>(end_), alignment);
        end_ = at + size;
        if (end_ > UINT32_MAX / 2) {
            Fail("the resources are too large for a resource section");
        }
        return static_cast<uint32_t>(at);
    }
    uint32_t End() const { return static_cast<uint32_t>(end_); }

  private:
    uint64_t end_ = 0;
};

// A resource whose size is given without its bytes (SetResourceHeldOutside).
bool HeldOutside(const ResourceData& data) {
    return data.bytes.empty() && data.size != 0;
}
uint32_t DataSize(const ResourceData& data) {
    return HeldOutside(data) ? data.size : static_cast<uint32_t>(data.bytes.size());
}

// The named-entry count written into a table header. The numbered count is the rest.
template <typename Node, typename Key>
uint16_t NamedCount(const std::vector<const Node*>& order, Key key) {
    return static_cast<uint16_t>(std::count_if(order.begin(), order.end(), [&](const Node* node) {
        return (node->*key).name.has_value();
    }));
}

} // namespace

// Each char becomes one UTF-16 unit, and the id is 0.
ResourceId ResourceId::Named(const std::string& ascii) {
    return {std::u16string(ascii.begin(), ascii.end()), 0};
}

std::string ResourceId::Text() const {
    if (!name) {
        return std::to_string(id);
    }
    std::string text;
    for (const char16_t unit : *name) {
        if (unit >= 0x20 && unit < 0x7F) {
            text += static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            text += escaped;
        }
    }
    return text;
}

namespace {

// The resource section's bytes as far as the bytes read hold them.
std::span<const uint8_t> SectionBytes(const Image& image, const Section& section) {
    // The section's bytes are clipped to its raw size, to its mapped size and to what the bytes
    // read reach. When rawPointer lies past the bytes, the span is empty and the first read of the
    // root table throws.
    const uint64_t inFile =
        section.rawPointer < image.bytes.size() ? image.bytes.size() - section.rawPointer : 0;
    const uint64_t extent =
        std::min<uint64_t>(std::min(section.rawSize, section.MappedSize()), inFile);
    return image.bytes.subspan(std::min<uint64_t>(section.rawPointer, image.bytes.size()), extent);
}

} // namespace

// The root table is at section offset 0, and types, names and languages keep the order in which
// the tables store them. Data larger than largestCopied is recorded with its size but without its
// bytes.
ResourceTree ReadResourceTree(const Image& image, uint32_t largestCopied) {
    TreeReader reader(image, SectionBytes(image, ResourceSection(image)), largestCopied);
    ResourceTree tree;
    tree.table = reader.TableHeader(0);
    for (auto& [typeId, typeWord] : reader.Entries(0)) {
        ResourceType type{std::move(typeId), {}, {}};
        const uint32_t typeTable = TreeReader::Subdirectory(typeWord, "name");
        type.table = reader.TableHeader(typeTable);
        for (auto& [nameId, nameWord] : reader.Entries(typeTable)) {
            ResourceName name{std::move(nameId), {}, {}};
            const uint32_t nameTable = TreeReader::Subdirectory(nameWord, "language");
            name.table = reader.TableHeader(nameTable);
            for (auto& [languageId, dataWord] : reader.Entries(nameTable)) {
                name.languages.push_back(reader.Data(std::move(languageId), dataWord));
            }
            type.names.push_back(std::move(name));
        }
        tree.types.push_back(std::move(type));
    }
    return tree;
}

// Follows only matching entries and copies no data. It returns the first match found and still
// throws on malformed entries that it reads along the way.
std::optional<ResourceExtent> FindResourceExtent(const Image& image, const ResourceId& type,
                                                 const ResourceId& name, uint16_t language) {
    TreeReader reader(image, SectionBytes(image, ResourceSection(image)));
    for (const auto& [typeId, typeWord] : reader.Entries(0)) {
        if (typeId != type) {
            continue;
        }
        for (const auto& [nameId, nameWord] :
             reader.Entries(TreeReader::Subdirectory(typeWord, "name"))) {
            if (nameId != name) {
                continue;
            }
            for (const auto& [languageId, dataWord] :
                 reader.Entries(TreeReader::Subdirectory(nameWord, "language"))) {
                if (languageId == ResourceId::Number(language)) {
                    return reader.Extent(dataWord);
                }
            }
        }
    }
    return std::nullopt;
}

// The returned pointer points into the tree and can be invalidated by a later SetResource that
// inserts into the same vector.
const ResourceName* FindResourceName(const ResourceTree& tree, const ResourceId& type,
                                     const ResourceId& name) {
    for (const ResourceType& candidate : tree.types) {
        if (candidate.type != type) {
            continue;
        }
        for (const ResourceName& entry : candidate.names) {
            if (entry.name == name) {
                return &entry;
            }
        }
    }
    return nullptr;
}

const ResourceData* FindResourceData(const ResourceTree& tree, const ResourceId& type,
                                     const ResourceId& name, uint16_t language) {
    const ResourceName* entry = FindResourceName(tree, type, name);
    if (entry == nullptr) {
        return nullptr;
    }
    for (const ResourceData& data : entry->languages) {
        if (data.language == ResourceId::Number(language)) {
            return &data;
        }
    }
    return nullptr;
}

namespace {

// The resource in exactly this language, added where it is missing.
ResourceData& LanguageNode(ResourceTree& tree, const ResourceId& type, const ResourceId& name,
                           uint16_t language) {
    // Each level is found or inserted in directory order. The typeNode reference is used before
    // any further insertion into tree.types, so it is still valid.
    ResourceType& typeNode = FindOrInsert(tree.types, &ResourceType::type, type);
    ResourceName& nameNode = FindOrInsert(typeNode.names, &ResourceName::name, name);
    return FindOrInsert(nameNode.languages, &ResourceData::language, ResourceId::Number(language));
}

} // namespace

// An existing node keeps its codePage and reserved words; only the bytes and the size change.
void SetResource(ResourceTree& tree, const ResourceId& type, const ResourceId& name,
                 uint16_t language, std::vector<uint8_t> bytes) {
    ResourceData& data = LanguageNode(tree, type, name, language);
    data.size = static_cast<uint32_t>(bytes.size());
    data.bytes = std::move(bytes);
}

// With a size of 0, the node becomes an ordinary empty resource, because HeldOutside requires a
// nonzero size.
void SetResourceHeldOutside(ResourceTree& tree, const ResourceId& type, const ResourceId& name,
                            uint16_t language, uint32_t size) {
    ResourceData& data = LanguageNode(tree, type, name, language);
    data.bytes.clear();
    data.size = size;
}

// Places the root table at offset 0 where readers start, then every type's name table, then all
// language tables, the data entries, the 2-aligned name strings and the 8-aligned data blocks. The
// RVAs in the data entries are sectionRva plus each block's offset.
BytesAround LayOutResourceSectionAround(const ResourceTree& tree, uint32_t sectionRva) {
    const auto types = TableOrder(tree.types, &ResourceType::type);
    SectionLayout layout;
    layout.Reserve(TableHeaderSize + EntrySize * uint64_t{types.size()});
    std::vector<uint32_t> typeTables;
    std::vector<std::vector<const ResourceName*>> namesOf;
    for (const ResourceType* type : types) {
        namesOf.push_back(TableOrder(type->names, &ResourceName::name));
        typeTables.push_back(
            layout.Reserve(TableHeaderSize + EntrySize * uint64_t{namesOf.back().size()}));
    }
    std::vector<std::vector<uint32_t>> nameTables(types.size());
    std::vector<std::vector<std::vector<const ResourceData*>>> languagesOf(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
        for (const ResourceName* name : namesOf[t]) {
            languagesOf[t].push_back(TableOrder(name->languages, &ResourceData::language));
            nameTables[t].push_back(layout.Reserve(
                TableHeaderSize + EntrySize * uint64_t{languagesOf[t].back().size()}));
        }
    }
    std::vector<const ResourceData*> leaves;
    std::vector<uint32_t> dataEntries;
    for (const auto& names : languagesOf) {
        for (const auto& languages : names) {
            for (const ResourceData* data : languages) {
                leaves.push_back(data);
                dataEntries.push_back(layout.Reserve(DataEntrySize));
            }
        }
    }
    // Name strings: a count of UTF-16 units, then the units.
    std::vector<std::pair<const std::u16string*, uint32_t>> strings;
    // Strings are reserved in the same nesting as the writes below: each type, then each of its
    // names followed by that name's languages. This is what lets entryWord take them with a single
    // running index.
    const auto reserveName = [&](const ResourceId& id) {
        if (id.name) {
            strings.emplace_back(&*id.name, layout.Reserve(2 + 2 * uint64_t{id.name->size()}, 2));
        }
    };
    for (size_t t = 0; t < types.size(); ++t) {
        reserveName(types[t]->type);
        for (size_t n = 0; n < namesOf[t].size(); ++n) {
            reserveName(namesOf[t][n]->name);
            for (const ResourceData* data : languagesOf[t][n]) {
                reserveName(data->language);
            }
        }
    }
    std::vector<uint32_t> dataOffsets;
    const ResourceData* outside = nullptr;
    uint32_t holeAt = 0;
    for (const ResourceData* data : leaves) {
        // Only one resource may be held outside, and its block's offset becomes the start of the
        // hole.
        dataOffsets.push_back(layout.Reserve(DataSize(*data), DataAlignment));
        if (HeldOutside(*data)) {
            if (outside != nullptr) {
                Fail("more than one resource's bytes are not held");
            }
            outside = data;
            holeAt = dataOffsets.back();
        }
    }

    // Without a resource held outside, every byte is before.
    SectionWriter out(layout.End(), outside == nullptr ? layout.End() : holeAt,
                      outside == nullptr ? 0 : DataSize(*outside));
    size_t nextString = 0;
    // A named id becomes its string's offset with the high bit set, and a number is written as
    // itself.
    const auto entryWord = [&](const ResourceId& id) -> uint32_t {
        return id.name ? (strings[nextString++].second | HighBit) : id.id;
    };
    for (const auto& [text, offset] : strings) {
        out.U16(offset, static_cast<uint16_t>(text->size()));
        for (size_t i = 0; i < text->size(); ++i) {
            out.U16(static_cast<uint32_t>(offset + 2 + 2 * i), static_cast<uint16_t>((*text)[i]));
        }
    }
    // The strings were reserved in the order the entries below are written.
    out.Table(
        0, tree.table, NamedCount<ResourceType>(types, &ResourceType::type),
        static_cast<uint16_t>(types.size() - NamedCount<ResourceType>(types, &ResourceType::type)));
    size_t leaf = 0;
    for (size_t t = 0; t < types.size(); ++t) {
        const uint32_t typeEntry = TableHeaderSize + EntrySize * static_cast<uint32_t>(t);
        out.U32(typeEntry, entryWord(types[t]->type));
        out.U32(typeEntry + 4, typeTables[t] | HighBit);
        const auto& names = namesOf[t];
        const uint16_t namedNames = NamedCount<ResourceName>(names, &ResourceName::name);
        out.Table(typeTables[t], types[t]->table, namedNames,
                  static_cast<uint16_t>(names.size() - namedNames));
        for (size_t n = 0; n < names.size(); ++n) {
            const uint32_t nameEntry =
                typeTables[t] + TableHeaderSize + EntrySize * static_cast<uint32_t>(n);
            out.U32(nameEntry, entryWord(names[n]->name));
            out.U32(nameEntry + 4, nameTables[t][n] | HighBit);
            const auto& languages = languagesOf[t][n];
            const uint16_t namedLanguages =
                NamedCount<ResourceData>(languages, &ResourceData::language);
            out.Table(nameTables[t][n], names[n]->table, namedLanguages,
                      static_cast<uint16_t>(languages.size() - namedLanguages));
            for (size_t l = 0; l < languages.size(); ++l, ++leaf) {
                const uint32_t languageEntry =
                    nameTables[t][n] + TableHeaderSize + EntrySize * static_cast<uint32_t>(l);
                out.U32(languageEntry, entryWord(languages[l]->language));
                // The data entry's offset goes in with its high bit clear, which marks it as data
                // rather than a subdirectory.
                out.U32(languageEntry + 4, dataEntries[leaf]);
                out.U32(dataEntries[leaf], sectionRva + dataOffsets[leaf]);
                out.U32(dataEntries[leaf] + 4, DataSize(*languages[l]));
                out.U32(dataEntries[leaf] + 8, languages[l]->codePage);
                out.U32(dataEntries[leaf] + 12, languages[l]->reserved);
                // A resource held outside has no bytes, so nothing is written into the hole, while
                // its data entry still records its size and RVA.
                out.Bytes(dataOffsets[leaf], languages[l]->bytes);
            }
        }
    }
    return out.Take();
}

// For a tree in which every resource's bytes are held: the whole section is then in before.
std::vector<uint8_t> LayOutResourceSection(const ResourceTree& tree, uint32_t sectionRva) {
    BytesAround around = LayOutResourceSectionAround(tree, sectionRva);
    if (around.outside != 0) {
        Fail("a resource's bytes are not held");
    }
    return std::move(around.before);
}

} // namespace pe
