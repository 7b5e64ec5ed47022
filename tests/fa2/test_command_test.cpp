// fa2 test: sound packages pass, and each kind of damage is found and named.
#include "tests/fa2/tool_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace fa2test {
namespace {

// A.INI compressed (100 bytes), B.DAT stored (5 bytes), C.TXT compressed.
std::vector<uint8_t> SoundPackage(bool plainDirectory) {
    // Each pass appends "key0", "key1" or "key2" (4 bytes), so 25 passes give exactly 100 bytes
    // that repeat every 12. The substr keeps all 100 and only makes A.INI's size explicit.
    std::string text;
    for (int i = 0; i < 25; ++i) {
        text += "key" + std::to_string(i % 3);
    }
    // Members go into the directory in this order (A.INI, B.DAT, C.TXT). plainDirectory picks a
    // plain or a compressed directory, and the summary line names which.
    return WritePackage({Member("A.INI", text.substr(0, 100), true),
                         Member("B.DAT", "12345", false),
                         Member("C.TXT", "hello world, hello world", true)},
                        plainDirectory);
}

using TestCommandTest = ToolTest;

// A sound package gives exit 0, an empty stderr and one stdout line. Members are counted by their
// compress flag, so empty members still count as compressed or stored.
TEST_F(TestCommandTest, SoundPackagesPass) {
    struct Case {
        std::vector<uint8_t> package;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {SoundPackage(false), "OK, 3 members (2 compressed, 1 stored), directory compressed"},
        {SoundPackage(true), "OK, 3 members (2 compressed, 1 stored), directory plain"},
        {WritePackage({}, false), "OK, 0 members (0 compressed, 0 stored), directory compressed"},
        {WritePackage({Member("EMPTY", "", true), Member("NONE", "", false)}, true),
         "OK, 2 members (1 compressed, 1 stored), directory plain"},
    };
    // SavePackage always writes pkg.fa2, so each case overwrites the one before in the same
    // scratch folder.
    for (const Case& c : cases) {
        const std::string path = SavePackage(c.package);
        ToolResult tested = Run({"test", path});
        EXPECT_EQ(tested.exitCode, 0) << tested.err;
        EXPECT_EQ(tested.err, "");
        EXPECT_EQ(tested.out, path + ": " + c.summary + "\n");
    }
}

// A line of the report that starts with prefix and mentions problem.
bool HasProblemLine(const std::string& report, const std::string& prefix,
                    const std::string& problem) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind(prefix, 0) == 0 is a starts-with test. The search for problem starts after the
        // prefix, so the path in the prefix can never satisfy it. problem only has to be a
        // substring, so a fragment of the line is enough.
        if (line.rfind(prefix, 0) == 0 && line.find(problem, prefix.size()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// One way to spoil a sound package, and a fragment of the report that names it.
struct Damage {
    const char* name;
    // Picks the package form before damaging it. PlainEntryOf and MemberOffset read a plain
    // directory, so lambdas that use them need true.
    bool plainDirectory;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string problem; // what stderr reports after "fa2: PATH: "
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class TestCommandDamageTest : public ToolTest, public ::testing::WithParamInterface<Damage> {};

// Any damage must give exit 1 and nothing on stdout. Some stderr line must start with "fa2: PATH:
// " and contain the expected fragment.
TEST_P(TestCommandDamageTest, IsReported) {
    const Damage& damage = GetParam();
    std::vector<uint8_t> bytes = SoundPackage(damage.plainDirectory);
    damage.damage(bytes);
    const std::string path = SavePackage(bytes);
    ToolResult tested = Run({"test", path});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_EQ(tested.out, "");
    EXPECT_TRUE(HasProblemLine(tested.err, "fa2: " + path + ": ", damage.problem)) << tested.err;
}

// The numbers in the messages come from the damage itself. For example, 0x08000000 is 134217728
// and 0x07000000 is 117440512. Setting EntryCount to 4 on the compressed directory expects 128
// bytes against the 96 that 3 entries decode to, so an entry is 32 bytes. Truncating to
// DirectoryOffset - 8 cuts 8 bytes of member data along with the whole directory. Zeroing B.DAT's
// byte 5 hits the first fill byte after its 5 stored bytes. EmptyName numbers the member from 1,
// so index 2 is "#3".
const Damage Damages[] = {
    {"TooShort", true, [](auto& b) { b.resize(10); }, "too short for an FA2 header (10 bytes)"},
    {"BadMagic", true, [](auto& b) { b[2] = '3'; }, "not an FA2 package (wrong magic)"},
    {"UnknownFlags", true, [](auto& b) { HeaderOf(b).Flags |= 4; },
     "unknown header flags are set (0x04)"},
    {"DirectoryOffsetInHeader", true, [](auto& b) { HeaderOf(b).DirectoryOffset = 8; },
     "directory offset 8 lies within the header"},
    {"TruncatedIntoData", true, [](auto& b) { b.resize(HeaderOf(b).DirectoryOffset - 8); },
     "lies outside the file"},
    {"TruncatedCompressedDirectory", false, [](auto& b) { b.resize(b.size() - 3); },
     "the compressed directory is damaged (does not decode to 3 entries)"},
    {"HugeEntryCount", false, [](auto& b) { HeaderOf(b).EntryCount = 0x08000000; },
     "entry count 134217728 is too large"},
    {"PlainDirectoryPastEnd", true, [](auto& b) { HeaderOf(b).EntryCount = 4; },
     "the directory of 4 entries runs past the end of the file"},
    {"CompressedDirectoryTooShort", false, [](auto& b) { HeaderOf(b).EntryCount = 0x07000000; },
     "is too short to hold 117440512 entries"},
    {"CompressedDirectoryCountMismatch", false, [](auto& b) { HeaderOf(b).EntryCount = 4; },
     "the compressed directory decodes to 96 bytes, not the 128 of 4 entries"},
    {"BytesAfterPlainDirectory", true, [](auto& b) { b.push_back(0); },
     "extended: 1 byte follows the end of its directory (3 entries at offset "},
    {"PlainDirectoryCut", true, [](auto& b) { b.resize(b.size() - 40); },
     "bytes, 40 fewer than the end of its directory (3 entries at offset "},
    {"CompressedDirectoryCut", false, [](auto& b) { b.resize(b.size() - 3); },
     "bytes, which end inside its compressed directory (at offset "},
    {"CompressedTruncatedIntoData", false,
     [](auto& b) { b.resize(HeaderOf(b).DirectoryOffset - 8); }, ": at least 9 bytes are missing"},
    {"BytesAfterCompressedDirectory", false,
     [](auto& b) {
         // Appends three bytes after the compressed directory's end marker.
         b.insert(b.end(), {0, 0, 0});
     },
     "extended: 3 bytes follow the end marker of its compressed directory (at offset "},
    {"MemberPastDirectory", true,
     [](auto& b) { PlainEntryOf(b, 1).Size = PlainEntryOf(b, 1).StoredSize = 200; },
     "member B.DAT: its stored bytes (200 at offset "},
    {"BadCompressedMember", true, [](auto& b) { std::memset(&b[MemberOffset(b, 0)], 0, 4); },
     "member A.INI: its compressed data is damaged (does not decode to 100 bytes)"},
    {"CompressedMemberShorterThanSize", true, [](auto& b) { PlainEntryOf(b, 0).Size = 101; },
     "member A.INI: its compressed data decodes to 100 bytes, not 101"},
    {"CompressedMemberImpossiblySized", true, [](auto& b) { PlainEntryOf(b, 2).Size = 0xFFFFFFFF; },
     "member C.TXT: its size 4294967295 is more than"},
    {"PlainStoredSizeDiffers", true, [](auto& b) { PlainEntryOf(b, 1).Size = 4; },
     "member B.DAT: stored plain, but its stored size 5 differs from its size 4"},
    {"NonzeroFill", true, [](auto& b) { b[MemberOffset(b, 1) + 5] = 1; },
     "member B.DAT: the fill after its stored bytes is not zero"},
    {"TrailingBytesInCompressedMember", true,
     [](auto& b) {
         // The entry is taken once so both the check and the change apply to the same field.
         PackageEntry& entry = PlainEntryOf(b, 2);
         // Growing StoredSize by one stays inside C.TXT's fill only when its size is not already a
         // multiple of 16. Otherwise ASSERT_NE fails the test and leaves the lambda.
         ASSERT_NE(entry.StoredSize % 16, 0u) << "no fill to grow into";
         entry.StoredSize += 1;
     },
     "member C.TXT: its stored size "},
    {"NameWithoutNul", true, [](auto& b) { std::memset(PlainEntryOf(b, 2).Name, 'X', 15); },
     "member XXXXXXXXXXXXXXX: the name has no NUL within its 15 bytes"},
    {"EmptyName", true, [](auto& b) { PlainEntryOf(b, 2).Name[0] = 0; },
     "member #3: the name is empty"},
    {"NameNotZeroFilled", true, [](auto& b) { PlainEntryOf(b, 2).Name[13] = 'Q'; },
     "member C.TXT: the name field is not zero-filled after its NUL"},
    {"BadEntryFlags", true, [](auto& b) { PlainEntryOf(b, 1).EntryFlags = 0x05; },
     "member B.DAT: entry flags 0x05 are neither 0x01 (stored) nor 0x02 (compressed)"},
    {"GapBeforeDirectory", true,
     [](auto& b) {
         // The insert has to use the old offset, before the offset is moved by 16, so the
         // directory bytes stay intact and only a zero gap separates them from the members' data.
         b.insert(b.begin() + HeaderOf(b).DirectoryOffset, 16, 0);
         HeaderOf(b).DirectoryOffset += 16;
     },
     "does not directly follow the members' data, which ends at "},
};

// Each case's name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Damages, TestCommandDamageTest, ::testing::ValuesIn(Damages),
                         [](const auto& info) { return std::string(info.param.name); });

// A block that does not decode is reported with the kind of damage and the
// output offset where decoding stopped.
struct BlockDamage {
    const char* name;
    bool plainDirectory;
    std::function<void(std::vector<uint8_t>&)> damage;
    // Unlike Damage::problem, this must equal the whole line exactly.
    std::string line; // the whole report line after "fa2: PATH: "
};

void PrintTo(const BlockDamage& damage, std::ostream* out) {
    *out << damage.name;
}

class TestCommandBlockDamageTest : public ToolTest,
                                   public ::testing::WithParamInterface<BlockDamage> {};

// Exactly one stderr line must match. A fault reported twice, or with a different offset or kind,
// fails.
TEST_P(TestCommandBlockDamageTest, NamesKindAndOffset) {
    const BlockDamage& damage = GetParam();
    // A.INI is "key0key1key2" coded as literals and two 3-byte matches, then
    // one 88-byte match at distance 12 from output offset 12 to its end.
    std::vector<uint8_t> bytes = SoundPackage(damage.plainDirectory);
    damage.damage(bytes);
    const std::string path = SavePackage(bytes);
    ToolResult tested = Run({"test", path});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_EQ(tested.out, "");
    std::istringstream lines(tested.err);
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        // Counts exact matches rather than stopping at the first, so a duplicated line shows up.
        found += line == "fa2: " + path + ": " + damage.line ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << tested.err;
}

// The offsets follow from the layout. In MemberOverCapacity, 12 bytes are written before the
// 88-byte match, which needs 100 bytes of room against 99, so decoding stops at 12. In
// DirectoryOverCapacity, two 32-byte entries give 64 bytes of room.
const BlockDamage BlockDamages[] = {
    // The first control word and one literal: the second literal is missing.
    {"MemberEndedEarly", true, [](auto& b) { PlainEntryOf(b, 0).StoredSize = 5; },
     "member A.INI: its compressed data is damaged (does not decode to 100 bytes): block "
     "ended early at output offset 1"},
    // Zero bits: a long match from the widest range before any output (its
    // length byte, 'e', would also pass the size).
    {"MemberMatchBeforeStart", true, [](auto& b) { std::memset(&b[MemberOffset(b, 0)], 0, 4); },
     "member A.INI: its compressed data is damaged (does not decode to 100 bytes): match "
     "reaches before the start at output offset 0"},
    // The 88-byte match no longer fits a size of 99.
    {"MemberOverCapacity", true, [](auto& b) { PlainEntryOf(b, 0).Size = 99; },
     "member A.INI: its compressed data is damaged (does not decode to 99 bytes): decodes "
     "past its size at output offset 12"},
    // The first control word and the literal 'A' of the first name.
    {"DirectoryEndedEarly", false, [](auto& b) { b.resize(HeaderOf(b).DirectoryOffset + 5); },
     "the compressed directory is damaged (does not decode to 3 entries): block ended early "
     "at output offset 1"},
    // Two entries' room: the third entry's name begins with the literal 'C'.
    {"DirectoryOverCapacity", false, [](auto& b) { HeaderOf(b).EntryCount = 2; },
     "the compressed directory is damaged (does not decode to 2 entries): decodes past its "
     "size at output offset 64"},
};

// Uses the same naming scheme as the Damages suite.
INSTANTIATE_TEST_SUITE_P(BlockDamages, TestCommandBlockDamageTest,
                         ::testing::ValuesIn(BlockDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Damages two different members: A.INI's data is zeroed and B.DAT's size disagrees with its stored
// size. Both must be named, so checking goes on past the first bad member.
TEST_F(TestCommandTest, ReportsEveryProblemNotJustTheFirst) {
    std::vector<uint8_t> bytes = SoundPackage(true);
    PlainEntryOf(bytes, 1).Size = 4;
    std::memset(&bytes[MemberOffset(bytes, 0)], 0, 4);
    const std::string path = SavePackage(bytes);
    ToolResult tested = Run({"test", path});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_NE(tested.err.find("fa2: " + path + ": member A.INI: "), std::string::npos);
    EXPECT_NE(tested.err.find("fa2: " + path + ": member B.DAT: "), std::string::npos);
}

} // namespace
} // namespace fa2test
