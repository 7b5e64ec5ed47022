/*
 * Builds small PE32 or PE32+ images byte by byte for tests. BuildTestImage lays out the sections
 * in order and gives each an RVA on a page boundary. Once the resource section's RVA is known, it
 * fills that section through ResourceSection, and it writes the relocation block together with the
 * pointer in .data that the block covers. It then writes the DOS, COFF and optional headers and
 * the section table into a 0x400-byte header area, appends each section's bytes padded to 0x200,
 * and optionally adds a symbol table and a certificate. The checksum is stored last, over the
 * finished file. Put16, Put32 and Put64 write little-endian and grow the buffer as needed, so a
 * field can be written past the current end.
 */
#include "tests/support/pe_builder.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace petest {

namespace {

constexpr uint32_t FileAlignment = 0x200;
constexpr uint32_t SectionAlignment = 0x1000;
constexpr uint32_t HeadersSize = 0x400;

// Writes the low 16 bits of value little-endian at at, first growing out with zeros so that both
// bytes exist; higher bits are dropped.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    if (out.size() < at + 2) {
        out.resize(at + 2);
    }
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Built from two 16-bit writes, low half first, so the same growth rule applies.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

void Put64(std::vector<uint8_t>& out, size_t at, uint64_t value) {
    Put32(out, at, static_cast<uint32_t>(value));
    Put32(out, at + 4, static_cast<uint32_t>(value >> 32));
}

// One section: its header name, bytes and characteristics, with rva and raw (its file offset)
// filled in while the image is laid out.
struct Piece {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t characteristics;
    uint32_t rva = 0;
    uint32_t raw = 0;
};

// Rounds up to a multiple of alignment, e.g. Align(0x181, 0x200) is 0x200 and Align(0, 0x200)
// stays 0.
uint32_t Align(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// A resource section in a layout of its own: each table, then for each leaf
// its data entry followed by its bytes; type names after everything.
std::vector<uint8_t> ResourceSection(const std::vector<TestResource>& resources, uint32_t rva) {
    // Group by type (named types first, as a directory must), then id.
    std::vector<const TestResource*> sorted;
    for (const TestResource& resource : resources) {
        sorted.push_back(&resource);
    }
    // Named types sort before numbered ones because false sorts below true, then by name, type id,
    // resource id and language.
    const auto key = [](const TestResource* r) {
        return std::make_tuple(r->typeName.empty(), r->typeName, r->typeId, r->id, r->language);
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](const TestResource* a, const TestResource* b) { return key(a) < key(b); });
    std::vector<std::vector<const TestResource*>> types;
    // After the sort, resources of one type are adjacent, so a new group starts whenever the name
    // or id differs from the group's first member.
    for (const TestResource* resource : sorted) {
        if (types.empty() || types.back().front()->typeName != resource->typeName ||
            types.back().front()->typeId != resource->typeId) {
            types.emplace_back();
        }
        types.back().push_back(resource);
    }
    std::vector<uint8_t> out;
    // Writes a 16-byte directory header with zero characteristics, time stamp and version,
    // followed by the counts of named and numbered entries.
    const auto table = [&](size_t at, uint16_t named, uint16_t numbered) {
        Put32(out, at, 0);
        Put32(out, at + 4, 0);
        Put32(out, at + 8, 0);
        Put16(out, at + 12, named);
        Put16(out, at + 14, numbered);
    };
    size_t named = 0;
    for (const auto& type : types) {
        named += type.front()->typeName.empty() ? 0 : 1;
    }
    table(0, static_cast<uint16_t>(named), static_cast<uint16_t>(types.size() - named));
    // The root's 8-byte entries follow its header directly; end marks the next free offset.
    size_t end = 16 + 8 * types.size();
    std::vector<std::pair<size_t, std::string>> nameFixups;
    for (size_t t = 0; t < types.size(); ++t) {
        const auto& type = types[t];
        const size_t entry = 16 + 8 * t;
        if (type.front()->typeName.empty()) {
            Put32(out, entry, type.front()->typeId);
        } else {
            // A type name's string offset is known only after all tables and data are placed, so
            // the entry is noted here and filled in at the end.
            nameFixups.emplace_back(entry, type.front()->typeName);
        }
        const size_t typeTable = end;
        // The high bit marks the offset as pointing to a subdirectory rather than a data entry.
        Put32(out, entry + 4, 0x80000000u | static_cast<uint32_t>(typeTable));
        // One name entry per resource (tests give distinct ids per type).
        table(typeTable, 0, static_cast<uint16_t>(type.size()));
        // All of this type's id entries are reserved before the first per-resource table; e.g. for
        // one type with one resource, the type table is at 24, its entry at 40 and the name table
        // at 48.
        end = typeTable + 16 + 8 * type.size();
        for (size_t n = 0; n < type.size(); ++n) {
            const size_t nameTable = end;
            Put32(out, typeTable + 16 + 8 * n, type[n]->id);
            Put32(out, typeTable + 16 + 8 * n + 4, 0x80000000u | static_cast<uint32_t>(nameTable));
            // Each resource gets its own language table with one entry; its data entry follows 24
            // bytes on, after the 16-byte header and the 8-byte entry.
            table(nameTable, 0, 1);
            const size_t dataEntry = nameTable + 24;
            Put32(out, nameTable + 16, type[n]->language);
            // No high bit here: this entry points to a data entry, the leaf.
            Put32(out, nameTable + 20, static_cast<uint32_t>(dataEntry));
            const size_t data = dataEntry + 16;
            // The data entry holds an RVA, not a section offset, which is why the caller passes
            // the section's RVA; continuing the example, data starts at 88, so the stored value is
            // rva + 88.
            Put32(out, dataEntry, rva + static_cast<uint32_t>(data));
            Put32(out, dataEntry + 4, static_cast<uint32_t>(type[n]->bytes.size()));
            Put32(out, dataEntry + 8, 0);
            Put32(out, dataEntry + 12, 0);
            out.resize(data + type[n]->bytes.size());
            // An empty resource has no bytes to copy (and data() may be null).
            if (!type[n]->bytes.empty()) {
                std::memcpy(out.data() + data, type[n]->bytes.data(), type[n]->bytes.size());
            }
            // Pads to 4 bytes so the next table starts aligned; 10 bytes of data at 88 end at 98,
            // and the next table starts at 100.
            end = Align(static_cast<uint32_t>(out.size()), 4);
            out.resize(end);
        }
    }
    // Each name gets the high bit and its string's offset; the string is a 16-bit length followed
    // by 16-bit characters, each widened from one byte, so only single-byte names come out as
    // written.
    for (const auto& [entry, name] : nameFixups) {
        Put32(out, entry, 0x80000000u | static_cast<uint32_t>(end));
        Put16(out, end, static_cast<uint32_t>(name.size()));
        for (size_t i = 0; i < name.size(); ++i) {
            Put16(out, end + 2 + 2 * i, static_cast<uint8_t>(name[i]));
        }
        end = Align(static_cast<uint32_t>(end + 2 + 2 * name.size()), 4);
        out.resize(end);
    }
    return out;
}

// Sums the file as little-endian 32-bit words, skipping the word at skip (the checksum field,
// which is skipped only if it lies on a 4-byte boundary); the last word is zero-padded when the
// size is not a multiple of 4.
uint32_t CheckSum(const std::vector<uint8_t>& bytes, size_t skip) {
    uint64_t sum = 0;
    // at + 3 < size + 3 is the same as at < size, so a trailing partial word is still read.
    for (size_t at = 0; at + 3 < bytes.size() + 3; at += 4) {
        if (at == skip) {
            continue;
        }
        uint32_t dword = 0;
        for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
            dword |= uint32_t{bytes[at + i]} << (8 * i);
        }
        // Adds the word and folds any carry above 32 bits back into the low bits.
        sum = (sum & 0xFFFFFFFF) + dword + (sum >> 32);
    }
    // Folds the sum to 16 bits twice, then adds the file length, as the PE checksum does.
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = sum + (sum >> 16);
    return static_cast<uint32_t>((sum & 0xFFFF) + bytes.size());
}

} // namespace

// The dialog data is a fixed 216-byte pattern; both types are numbered, so this set causes no name
// fixups.
std::vector<TestResource> ProgramResources() {
    std::vector<uint8_t> dialog(216);
    for (size_t i = 0; i < dialog.size(); ++i) {
        dialog[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    const std::string manifest = "<assembly manifestVersion=\"1.0\"/>";
    return {{"", 5, 101, 1041, dialog},
            {"", 24, 1, 1033, std::vector<uint8_t>(manifest.begin(), manifest.end())}};
}

std::vector<uint8_t> BuildTestImage(const TestImageOptions& options) {
    const bool plus = options.pe32Plus;
    const uint64_t imageBase = plus ? 0x140000000ull : 0x400000;
    std::vector<Piece> pieces;
    std::vector<uint8_t> code(0x180);
    for (size_t i = 0; i < code.size(); ++i) {
        code[i] = static_cast<uint8_t>(0x90 ^ i);
    }
    pieces.push_back({".text", code, 0x60000020});
    pieces.push_back({".data", std::vector<uint8_t>(0x40, 0), 0xC0000040});
    // The index .rsrc will take; it is used only when withResources pushes that section, just as
    // relocIndex counts only with relocations.
    const size_t resourceIndex = pieces.size();
    if (options.withResources) {
        pieces.push_back({".rsrc", {}, 0x40000040});
    }
    size_t relocIndex = 0;
    if (options.relocations) {
        relocIndex = pieces.size();
        pieces.push_back({".reloc", {}, 0x42000040});
    }
    if (options.writableAfterResources) {
        pieces.push_back({".late", std::vector<uint8_t>(0x20, 0x11), 0xC0000040});
    }
    if (options.debugSection) {
        std::vector<uint8_t> debug(0x300);
        for (size_t i = 0; i < debug.size(); ++i) {
            debug[i] = static_cast<uint8_t>(i * 13);
        }
        pieces.push_back({".debug", debug, 0x42000040});
    }
    // Sections start at 0x1000 and each takes whole pages; an empty section still takes one page
    // because its size counts as at least 1.
    uint32_t rva = SectionAlignment;
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].rva = rva;
        // The resource section is built here because its data entries need its own RVA.
        if (i == resourceIndex && options.withResources) {
            pieces[i].data = ResourceSection(options.resources, rva);
        }
        if (options.relocations && i == relocIndex) {
            // One block for .data's page: the pointer at its start.
            std::vector<uint8_t> block;
            // One block: the page RVA of .data, the block size 12 (8-byte header plus two 16-bit
            // entries), an entry of type 10 (64-bit) or 3 (32-bit) in its top four bits at offset
            // 0, and a zero entry that pads the block to 4 bytes.
            Put32(block, 0, pieces[1].rva);
            Put32(block, 4, 12);
            Put16(block, 8, (plus ? 10u : 3u) << 12);
            Put16(block, 10, 0);
            pieces[i].data = block;
        }
        rva += Align(static_cast<uint32_t>(std::max<size_t>(pieces[i].data.size(), 1)),
                     SectionAlignment);
    }
    const uint32_t sizeOfImage = rva;
    // The pointer targets 8 bytes into .rsrc when asked, otherwise 0x10 into .text; it is stored
    // as an absolute address, which is what the relocation entry covers.
    const uint32_t target = options.pointerIntoResources && options.withResources
                                ? pieces[resourceIndex].rva + 8
                                : pieces[0].rva + 0x10;
    if (plus) {
        Put64(pieces[1].data, 0, imageBase + target);
    } else {
        Put32(pieces[1].data, 0, static_cast<uint32_t>(imageBase + target));
    }

    // The header area holds the MZ stamp, the PE signature at TestPeOffset, the COFF and optional
    // headers and the section table, which for six sections ends well inside the 0x400 bytes.
    std::vector<uint8_t> out(HeadersSize, 0);
    out[0] = 'M';
    out[1] = 'Z';
    Put32(out, 0x3C, TestPeOffset);
    std::memcpy(out.data() + TestPeOffset, "PE\0\0", 4);
    const size_t file = TestPeOffset + 4;
    // The optional header is 224 bytes for PE32 and 240 for PE32+, including the 16 data
    // directories.
    const uint16_t optionalSize = plus ? 240 : 224;
    Put16(out, file, plus ? 0x8664 : 0x14C);
    Put16(out, file + 2, static_cast<uint32_t>(pieces.size()));
    Put16(out, file + 16, optionalSize);
    Put16(out, file + 18, plus ? 0x22 : 0x102);
    const size_t opt = TestOptionalHeader;
    Put16(out, opt, plus ? 0x20B : 0x10B);
    Put32(out, opt + 4, Align(static_cast<uint32_t>(code.size()), FileAlignment));
    if (plus) {
        // PE32+ has an 8-byte ImageBase at 24; PE32 keeps BaseOfData there, so its 4-byte
        // ImageBase sits at 28.
        Put64(out, opt + 24, imageBase);
    } else {
        Put32(out, opt + 28, static_cast<uint32_t>(imageBase));
    }
    Put32(out, opt + 16, pieces[0].rva);
    Put32(out, opt + 32, SectionAlignment);
    Put32(out, opt + 36, FileAlignment);
    Put16(out, opt + 40, 4);
    Put16(out, opt + 48, 4);
    Put32(out, opt + 56, sizeOfImage);
    Put32(out, opt + 60, HeadersSize);
    Put16(out, opt + 68, options.subsystem);
    // Data directories start after the fixed fields, which are 16 bytes longer in PE32+; their
    // count of 16 sits just before them.
    const size_t directories = opt + (plus ? 112 : 96);
    Put32(out, directories - 4, 16);
    uint32_t initialized = 0;
    uint32_t raw = HeadersSize;
    const size_t table = opt + optionalSize;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        piece.raw = raw;
        // Raw data follows the headers section by section, each padded to 0x200, while VirtualSize
        // keeps the unpadded size.
        const uint32_t rawSize = Align(static_cast<uint32_t>(piece.data.size()), FileAlignment);
        const size_t header = table + 40 * i;
        std::memcpy(out.data() + header, piece.name.data(), piece.name.size());
        Put32(out, header + 8, static_cast<uint32_t>(piece.data.size()));
        Put32(out, header + 12, piece.rva);
        Put32(out, header + 16, rawSize);
        Put32(out, header + 20, raw);
        Put32(out, header + 36, piece.characteristics);
        // Sections with flag 0x40 add their padded raw size to SizeOfInitializedData, which is
        // written once all sections are counted.
        if ((piece.characteristics & 0x40) != 0) {
            initialized += rawSize;
        }
        out.resize(raw + rawSize, 0);
        std::memcpy(out.data() + raw, piece.data.data(), piece.data.size());
        raw += rawSize;
    }
    Put32(out, opt + 8, initialized);
    if (options.withResources) {
        // Directory 2 (resources) and directory 5 (relocations) get the section's RVA and unpadded
        // size.
        Put32(out, directories + 16, pieces[resourceIndex].rva);
        Put32(out, directories + 20, static_cast<uint32_t>(pieces[resourceIndex].data.size()));
    }
    if (options.relocations) {
        Put32(out, directories + 40, pieces[relocIndex].rva);
        Put32(out, directories + 44, static_cast<uint32_t>(pieces[relocIndex].data.size()));
    }
    if (options.symbolTable) {
        // The symbol table starts at the current end of the file, right after the last section's
        // padded data.
        Put32(out, file + 8, static_cast<uint32_t>(out.size()));
        Put32(out, file + 12, 1);
        // One 18-byte symbol record, then an empty string table (its length, 4).
        const uint8_t symbols[] = {'_', 's', 't', 'a', 'r', 't', 0, 0, 0x10, 0, 0,
                                   0,   1,   0,   0,   2,   0,   0, 4, 0,    0, 0};
        out.insert(out.end(), std::begin(symbols), std::end(symbols));
    }
    if (options.certificate) {
        // The certificate table sits at an 8-byte-aligned file offset at the end; its directory
        // entry holds that file offset, not an RVA.
        out.resize(Align(static_cast<uint32_t>(out.size()), 8), 0);
        const uint32_t at = static_cast<uint32_t>(out.size());
        std::vector<uint8_t> certificate(0x40, 0xA5);
        // The first field is the record's length, 0x40, matching both the block and the directory
        // size.
        Put32(certificate, 0, 0x40);
        Put16(certificate, 4, 0x200);
        Put16(certificate, 6, 2);
        out.insert(out.end(), certificate.begin(), certificate.end());
        Put32(out, directories + 32, at);
        Put32(out, directories + 36, 0x40);
    }
    // The checksum is computed last, over the whole file with its own field skipped, so any byte
    // written after this would leave it stale.
    Put32(out, opt + 64, CheckSum(out, opt + 64));
    return out;
}

} // namespace petest
