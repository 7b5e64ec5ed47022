// The worked examples of docs/format.md: every block decodes to the bytes the
// page gives, the greedy writer reproduces the ones marked greedy, and every
// package opens with OpenPackage and is what the package writer makes.
#include "archive/compress.h"
#include "archive/decompress.h"
#include "archive/format.h"
#include "archive/package.h"
#include "archive/package_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One fenced fa2-block example. The dump lines fill block and the "decoded:" line fills decoded.
// greedy is true only after "greedy: yes". greedyGiven is set by either greedy line, so a block
// that has neither is reported by HasExamplesOfBlocksAndPackages.
struct BlockExample {
    // The document's line number of the fence, used only to point failure messages at the example.
    int line; // of the opening fence
    std::vector<uint8_t> block;
    std::vector<uint8_t> decoded;
    bool greedy = false;
    bool greedyGiven = false;
};

// One "member:" line of a package example. Members are matched with the opened directory's entries
// by their position.
struct MemberExample {
    std::string name;
    bool compressed;
    // The 16 hex digits of the line as one 64-bit value. The low and high 32 bits are compared
    // with the FILETIME halves separately.
    uint64_t timestamp;
    std::vector<uint8_t> data;
};

// One fenced fa2-package example: the whole package as dumped, and its members in the order they
// are listed.
struct PackageExample {
    int line;
    std::vector<uint8_t> bytes;
    std::vector<MemberExample> members;
};

// The examples of the page, in the order they appear in it.
struct FormatDoc {
    std::vector<BlockExample> blocks;
    std::vector<PackageExample> packages;
};

// Appends the bytes of `text`: "quoted ASCII", N*"repeated", or two-digit hex.
// False when a piece is none of these.
bool ParseBytes(const std::string& text, std::vector<uint8_t>& out) {
    // Group 1 is an optional repeat count, group 2 the quoted text, and group 3 one hex byte. The
    // lookahead refuses "ABC" instead of taking "AB". The last alternative swallows trailing
    // blanks without adding bytes. For example, `2*"ab" 0A` appends a, b, a, b, 0x0A.
    static const std::regex piece(R"re(\s*(?:(\d+)\*)?"([^"]*)"|\s*([0-9A-F]{2})(?=\s|$)|\s+$)re");
    auto at = text.cbegin();
    std::smatch m;
    while (at != text.cend()) {
        // match_continuous anchors each piece at `at`. Text between pieces that is not itself a
        // piece makes the search fail, so the line is refused instead of partly skipped.
        if (!std::regex_search(at, text.cend(), m, piece, std::regex_constants::match_continuous)) {
            return false;
        }
        if (m[3].matched) {
            out.push_back(static_cast<uint8_t>(std::stoul(m[3].str(), nullptr, 16)));
        } else if (m[2].matched) {
            // With no count the text is added once. A count of 0 adds nothing but still consumes
            // the piece.
            const size_t times = m[1].matched ? std::stoul(m[1].str()) : 1;
            const std::string quoted = m[2].str();
            for (size_t i = 0; i < times; ++i) {
                out.insert(out.end(), quoted.begin(), quoted.end());
            }
        }
        // Every alternative consumes at least one character (two quotes, two hex digits, or one or
        // more blanks), so the loop always advances.
        at = m[0].second;
    }
    return true;
}

// A hex dump line "OOOO: HH HH ..." whose offset must continue the bytes so
// far. False when the line is not one.
bool ParseDumpLine(const std::string& line, std::vector<uint8_t>& bytes) {
    // The match must cover the whole line: a four-digit offset, a colon, and 1 to 16 bytes, each
    // preceded by one space. Trailing blanks make the line fail to match.
    static const std::regex dump(R"(([0-9A-F]{4}):((?: [0-9A-F]{2}){1,16}))");
    std::smatch m;
    if (!std::regex_match(line, m, dump)) {
        return false;
    }
    // Each line must start where the previous ones ended. After a full 16-byte row the next one
    // must read "0010:". A mismatch is reported, but the bytes are still appended.
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), bytes.size()) << line;
    // m[2] starts with the space before the first byte, which the leading \s* of ParseBytes
    // absorbs.
    return ParseBytes(m[2].str(), bytes);
}

// A line-by-line state machine over the page named by FA2_FORMAT_DOC. Problems are reported with
// non-fatal EXPECTs, so whatever was read is still returned to the test.
FormatDoc ReadFormatDoc() {
    FormatDoc doc;
    std::ifstream file(FA2_FORMAT_DOC);
    EXPECT_TRUE(file) << "cannot read " << FA2_FORMAT_DOC;
    std::string line;
    int number = 0;
    // Only the exact fence lines "```fa2-block" and "```fa2-package" leave Prose. Other code
    // fences and all prose are skipped.
    enum { Prose, Block, Package } in = Prose;
    static const std::regex member(R"(member: (\S+) (compressed|stored) ([0-9A-F]{16}) (.*))");
    while (std::getline(file, line)) {
        ++number;
        if (in == Prose) {
            if (line == "```fa2-block") {
                in = Block;
                // A new example starts with empty bytes and greedy false. Later lines of the fence
                // fill in doc.blocks.back().
                doc.blocks.push_back({number, {}, {}});
            } else if (line == "```fa2-package") {
                in = Package;
                doc.packages.push_back({number, {}, {}});
            }
            continue;
        }
        // Any bare closing fence ends the current example, whichever kind it is.
        if (line == "```") {
            in = Prose;
            continue;
        }
        std::smatch m;
        bool understood = false;
        if (in == Block) {
            BlockExample& block = doc.blocks.back();
            // "decoded: " is 9 characters long, hence substr(9).
            if (line.rfind("decoded: ", 0) == 0) {
                understood = ParseBytes(line.substr(9), block.decoded);
            } else if (line == "greedy: yes" || line == "greedy: no") {
                block.greedy = line == "greedy: yes";
                block.greedyGiven = understood = true;
            } else {
                understood = ParseDumpLine(line, block.block);
            }
        } else {
            PackageExample& package = doc.packages.back();
            // The name has no spaces, the kind is the literal compressed or stored, and the
            // timestamp is exactly 16 hex digits. The rest of the line is member data in
            // ParseBytes syntax.
            if (std::regex_match(line, m, member)) {
                MemberExample example{m[1].str(),
                                      m[2].str() == "compressed",
                                      std::stoull(m[3].str(), nullptr, 16),
                                      {}};
                // The member is kept even when its data fails to parse. The failure is reported
                // below, and the entry count still lines up with the directory.
                understood = ParseBytes(m[4].str(), example.data);
                package.members.push_back(example);
            } else {
                understood = ParseDumpLine(line, package.bytes);
            }
        }
        // Every line inside a fence has to be one of the forms above.
        EXPECT_TRUE(understood) << FA2_FORMAT_DOC << ":" << number << ": " << line;
    }
    // The file ended inside a fence.
    EXPECT_TRUE(in == Prose) << "an example is not closed";
    return doc;
}

TEST(FormatDoc, HasExamplesOfBlocksAndPackages) {
    const FormatDoc doc = ReadFormatDoc();
    // The page has to give at least six block examples and at least one package example.
    EXPECT_GE(doc.blocks.size(), 6u);
    EXPECT_GE(doc.packages.size(), 1u);
    for (const BlockExample& example : doc.blocks) {
        EXPECT_TRUE(example.greedyGiven) << "line " << example.line;
    }
}

TEST(FormatDoc, BlocksDecodeToTheirBytes) {
    for (const BlockExample& example : ReadFormatDoc().blocks) {
        SCOPED_TRACE(testing::Message() << FA2_FORMAT_DOC << ":" << example.line);
        // An example with no dump lines stops this test at that example.
        ASSERT_FALSE(example.block.empty());
        // Exactly sized destination and block: the block is all the decoder
        // reads, and the decoded bytes fill the destination.
        std::vector<uint8_t> out(example.decoded.size());
        BlockDecodeResult result;
        ASSERT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(out.size()),
                                    example.block.data(), static_cast<DWORD>(example.block.size()),
                                    &result));
        EXPECT_EQ(result.Produced, example.decoded.size());
        EXPECT_EQ(result.Consumed, example.block.size());
        EXPECT_EQ(out, example.decoded);
        // The bound MostDecodedBytes gives for a block of this length must cover what the example
        // decodes to.
        EXPECT_LE(example.decoded.size(), MostDecodedBytes(example.block.size()));
    }
}

TEST(FormatDoc, GreedyBlocksAreWhatTheWriterMakes) {
    for (const BlockExample& example : ReadFormatDoc().blocks) {
        SCOPED_TRACE(testing::Message() << FA2_FORMAT_DOC << ":" << example.line);
        // Examples marked "greedy: no" show encodings that CompressBlock does not choose for the
        // same bytes, so they must differ from its output.
        if (example.greedy) {
            EXPECT_EQ(CompressBlock(example.decoded), example.block);
        } else {
            EXPECT_NE(CompressBlock(example.decoded), example.block);
        }
    }
}

// Releases the directory OpenPackage returns, through the unique_ptr below.
struct DirectoryFree {
    void operator()(PackageHeader* directory) const { GlobalFree(directory); }
};

TEST(FormatDoc, PackagesOpenAndAreWhatTheWriterMakes) {
    for (const PackageExample& example : ReadFormatDoc().packages) {
        SCOPED_TRACE(testing::Message() << FA2_FORMAT_DOC << ":" << example.line);
        PackageOpenResult opened;
        std::unique_ptr<PackageHeader, DirectoryFree> directory(
            OpenPackage(example.bytes.data(), static_cast<DWORD>(example.bytes.size()), &opened));
        ASSERT_NE(directory, nullptr);
        ASSERT_EQ(directory->EntryCount, example.members.size());
        const PackageEntry* entries = PackageEntries(directory.get());
        // The first member's stored bytes follow the header directly. Each later member follows
        // the previous one, padded by AlignedMemberSize.
        uint64_t offset = sizeof(PackageHeader);
        std::vector<PackageMemberSource> sources;
        for (size_t i = 0; i < example.members.size(); ++i) {
            const MemberExample& member = example.members[i];
            const PackageEntry& entry = entries[i];
            SCOPED_TRACE(member.name);
            // Name is a fixed PackageNameSize field. strnlen keeps the comparison inside the field
            // even when no NUL ends it.
            EXPECT_EQ(std::string(entry.Name, strnlen(entry.Name, PackageNameSize)), member.name);
            EXPECT_EQ(entry.EntryFlags, member.compressed ? MemberCompressed : MemberStored);
            // Low 32 bits go to dwLowDateTime and high 32 to dwHighDateTime. For example,
            // 0123456789ABCDEF gives 0x89ABCDEF and 0x01234567.
            EXPECT_EQ(entry.Timestamp.dwLowDateTime, static_cast<DWORD>(member.timestamp));
            EXPECT_EQ(entry.Timestamp.dwHighDateTime, static_cast<DWORD>(member.timestamp >> 32));
            ASSERT_EQ(entry.Size, member.data.size());
            // A member's stored bytes must end before the directory starts. This also keeps the
            // reads below inside example.bytes.
            ASSERT_LE(offset + entry.StoredSize, directory->DirectoryOffset);
            const uint8_t* stored = example.bytes.data() + offset;
            std::vector<uint8_t> data(entry.Size);
            if (member.compressed) {
                BlockDecodeResult result;
                ASSERT_TRUE(
                    DecompressBlock(data.data(), entry.Size, stored, entry.StoredSize, &result));
                EXPECT_EQ(result.Produced, entry.Size);
                EXPECT_EQ(result.Consumed, entry.StoredSize);
            } else {
                ASSERT_EQ(entry.StoredSize, entry.Size);
                std::memcpy(data.data(), stored, entry.Size);
            }
            EXPECT_EQ(data, member.data);
            offset += AlignedMemberSize(entry.StoredSize);
            FILETIME timestamp = {static_cast<DWORD>(member.timestamp),
                                  static_cast<DWORD>(member.timestamp >> 32)};
            sources.push_back({member.name, member.data, timestamp, member.compressed});
        }
        // The padded members must reach exactly to the directory, with no gap left before it.
        EXPECT_EQ(offset, directory->DirectoryOffset);
        // The writer is asked for the same directory form that the example's header declares.
        const bool plainDirectory = (directory->Flags & DirectoryCompressed) == 0;
        // The writer has to reproduce the example byte for byte, from the same members in the same
        // order.
        EXPECT_EQ(WritePackage(sources, plainDirectory), example.bytes);
    }
}

} // namespace
