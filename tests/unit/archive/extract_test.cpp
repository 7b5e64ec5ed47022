/*
 * Tests extracting one member of an in-memory package to a file on a scratch drive, and the
 * whole-file writer it uses. The fixture writes a package from a member list, opens it, and stores
 * the image and directory in the globals `PackageImage` and `PackageDirectory` that the extraction
 * code reads. Each test then calls `ExtractPackageMember` or a step of it. It checks the result,
 * the message boxes the machine recorded, the file bytes, the timestamp and that no stray file is
 * left in the folder. Damage cases edit the directory entries, the image bytes or the image length
 * in place before extracting.
 */
#include "archive/extract.h"

#include "archive/package.h"
#include "archive/package_writer.h"
#include "common/services.h"
#include "tests/support/boxes.h"
#include "tests/support/scratch_drive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shorthand for the machine state the tests read and set: recorded message boxes, the count of
// global blocks in use, per-drive free bytes, an allocation limit and a path whose writes fail.
machine::Machine& M() {
    return machine::TheMachine();
}

// 2024-05-01T12:34:56Z as a FILETIME and as Unix seconds.
constexpr uint64_t StampSeconds = 1714566896;
// FILETIME counts 100 ns ticks since 1601, and 116444736000000000 is 1970 in those ticks. Whole
// seconds are used, so the stamp shows up on the host with `tv_nsec` 0, as `ExpectStamped`
// requires.
constexpr uint64_t StampTicks = StampSeconds * 10000000ull + 116444736000000000ull;
// A FILETIME holds the 64-bit tick count as a low DWORD and a high DWORD.
constexpr FILETIME Stamp{static_cast<DWORD>(StampTicks), static_cast<DWORD>(StampTicks >> 32)};

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Repeated(const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// 20 bytes long, which is the figure the AllShort space case expects in its message.
const std::string PlainText = "plain member bytes\r\n";
// 19 bytes repeated 200 times, 3800 bytes in all, repetitive enough to be worth compressing.
const std::string CompressedText = Repeated("compressible text, ", 200);

// TWICE.DAT appears twice so that lookup has to take the first one, EMPTY.DAT has no bytes, and
// the last name needs double-byte (code page 932) handling. PACKED.DAT, flagged true, is the
// member the damage cases treat as compressed, and PLAIN.DAT, flagged false, as stored.
std::vector<PackageMemberSource> Members() {
    return {
        {"UPDATE.INI", Bytes("[SETUP]\r\n"), Stamp, true},
        {"PLAIN.DAT", Bytes(PlainText), Stamp, false},
        {"PACKED.DAT", Bytes(CompressedText), Stamp, true},
        {"TWICE.DAT", Bytes("first"), Stamp, false},
        {"TWICE.DAT", Bytes("second"), Stamp, false},
        {"EMPTY.DAT", {}, Stamp, false},
        {"ゲーム表.DAT", Bytes("double-byte name"), Stamp, true},
    };
}

class ExtractTest : public testing::Test {
  public:
    ScratchDrive drive;
    // Owns the package bytes, because `PackageImage` points into this vector.
    std::vector<uint8_t> image;

    void SetUp() override {
        // Extraction into a missing folder fails by design, so GAME must exist before any test
        // extracts into it.
        std::filesystem::create_directories(drive.Root() / "GAME");
        Open(Members());
    }
    // Whatever way the extraction ended, its decode block is gone.
    void TearDown() override {
        Close();
        // Close frees the directory block, so any count left over means an extraction path kept
        // its decode block.
        EXPECT_EQ(M().globalBlocksInUse, 0);
    }

    void Open(const std::vector<PackageMemberSource>& members) {
        // Reassigning `image` below invalidates the old pointers, so the previous directory and
        // image globals are dropped first. EmptyPackageHasNoMember reopens the package this way.
        Close();
        image = WritePackage(members, false);
        PackageImage = {image.data(), static_cast<DWORD>(image.size())};
        PackageOpenResult opened;
        PackageDirectory = OpenPackage(image.data(), static_cast<DWORD>(image.size()), &opened);
        // A failed ASSERT only leaves this helper, so SetUp's caller carries on with a null
        // directory.
        ASSERT_NE(PackageDirectory, nullptr);
    }
    void Close() {
        if (PackageDirectory != nullptr) {
            GlobalFree(PackageDirectory);
            PackageDirectory = nullptr;
        }
        // Leaves no pointer into `image` behind once the directory is gone.
        PackageImage = {};
    }

    // Returns a reference into the live directory, so the damage cases can change `Size` or
    // `StoredSize` in place. An unknown name throws rather than returning a dummy entry.
    PackageEntry& Entry(const char* name) {
        PackageEntry* entries = PackageEntries(PackageDirectory);
        for (DWORD i = 0; i < PackageDirectory->EntryCount; ++i) {
            if (std::strcmp(entries[i].Name, name) == 0) {
                return entries[i];
            }
        }
        throw std::invalid_argument(name);
    }
    // Offset of a member's bytes in the image, as the lookup walks to it.
    DWORD Offset(const char* name) {
        // Member data start 16 bytes into the image, and each earlier entry takes
        // `AlignedStoredSize` of its stored size. For PLAIN.DAT, the second entry, that gives 16
        // plus the aligned stored size of UPDATE.INI.
        PackageEntry* entries = PackageEntries(PackageDirectory);
        DWORD offset = 16;
        // The loop has no bound of its own, so `name` must be in the directory.
        for (DWORD i = 0; std::strcmp(entries[i].Name, name) != 0; ++i) {
            offset += AlignedStoredSize(entries[i].StoredSize);
        }
        return offset;
    }

    // Sorted names in one folder, used to show that no temporary file survives an extraction.
    std::vector<std::string> FolderEntries(const std::filesystem::path& relative = "GAME") {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(drive.Root() / relative)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> BoxTexts() const { return ErrorBoxTexts("UPDATE"); }

    void ExpectStamped(const std::filesystem::path& relative) {
        struct stat info {};
        ASSERT_EQ(stat((drive.Root() / relative).c_str(), &info), 0);
        EXPECT_EQ(static_cast<uint64_t>(info.st_mtim.tv_sec), StampSeconds);
        EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    }
};

struct MemberCase {
    const char* name;
    std::string member;      // as asked for, code page 932
    std::string destination; // below C:\GAME, code page 932
    // The double-byte member reaches the host under a different byte string than the code page 932
    // name that was asked for.
    std::string hostName;    // UTF-8
    std::string content;
};

class ExtractMemberTest : public ExtractTest, public testing::WithParamInterface<MemberCase> {};

TEST_P(ExtractMemberTest, WritesTheBytesWithTheStoredTime) {
    const MemberCase& c = GetParam();
    std::string destination = "C:\\GAME\\" + c.destination;
    EXPECT_EQ(ExtractPackageMember(c.member.c_str(), destination.c_str()), 1);
    EXPECT_TRUE(M().boxes.empty());
    EXPECT_EQ(drive.Read("GAME/" + c.hostName), c.content);
    ExpectStamped("GAME/" + c.hostName);
    // An extracted file never carries the read-only mark, whatever the destination had before.
    EXPECT_EQ(GetFileAttributesA(destination.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // Exactly one entry shows that the temporary copy was renamed or removed.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{c.hostName}) << "no stray file";
}

INSTANTIATE_TEST_SUITE_P(
    Members, ExtractMemberTest,
    testing::Values(
        MemberCase{"Plain", "PLAIN.DAT", "PLAIN.DAT", "PLAIN.DAT", PlainText},
        MemberCase{"Compressed", "PACKED.DAT", "OUT.DAT", "OUT.DAT", CompressedText},
        MemberCase{"CaseBlind", "update.ini", "UPDATE.INI", "UPDATE.INI", "[SETUP]\r\n"},
        MemberCase{"FirstOfEqualNames", "twice.dat", "TWICE.DAT", "TWICE.DAT", "first"},
        MemberCase{"Empty", "EMPTY.DAT", "EMPTY.DAT", "EMPTY.DAT", ""},
        MemberCase{"DoubleByteName", "ゲーム表.DAT", "ゲーム表.DAT",
                   reinterpret_cast<const char*>(u8"ゲーム表.DAT"), "double-byte name"}),
    [](const auto& info) { return std::string(info.param.name); });

// `owner_read` alone appears to the machine as FILE_ATTRIBUTE_READONLY, as the assert checks. The
// replacement has to overwrite the file and clear that mark.
TEST_F(ExtractTest, ReplacesAnExistingReadOnlyFile) {
    drive.Write("GAME/PLAIN.DAT", "an older and longer installed file");
    std::filesystem::permissions(drive.Root() / "GAME/PLAIN.DAT",
                                 std::filesystem::perms::owner_read);
    ASSERT_NE(GetFileAttributesA("C:\\GAME\\PLAIN.DAT") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ExtractPackageMember("PLAIN.DAT", "C:\\GAME\\PLAIN.DAT"), 1);
    EXPECT_EQ(drive.Read("GAME/PLAIN.DAT"), PlainText);
    EXPECT_EQ(GetFileAttributesA("C:\\GAME\\PLAIN.DAT") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PLAIN.DAT"});
}

TEST(ActionAtDestination, FollowsTheDestinationsAttributes) {
    // INVALID_FILE_ATTRIBUTES is what a missing file reports, so the destination is created.
    EXPECT_EQ(ActionAtDestination(INVALID_FILE_ATTRIBUTES), DestinationCreated);
    EXPECT_EQ(ActionAtDestination(FILE_ATTRIBUTE_NORMAL), DestinationReplaced);
    EXPECT_EQ(ActionAtDestination(FILE_ATTRIBUTE_READONLY), DestinationReadOnlyReplaced);
    // The directory bit wins over read-only, as the next line confirms.
    EXPECT_EQ(ActionAtDestination(FILE_ATTRIBUTE_DIRECTORY), DestinationFolderInTheWay);
    EXPECT_EQ(ActionAtDestination(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY),
              DestinationFolderInTheWay);
}

// Both a compressed and a stored member stop at the folder without a message box and leave its
// contents untouched.
TEST_F(ExtractTest, DirectoryAtTheDestinationIsLeftAloneSilently) {
    std::filesystem::create_directories(drive.Root() / "GAME/PACKED.DAT/inside");
    for (const char* member : {"PACKED.DAT", "PLAIN.DAT"}) {
        EXPECT_EQ(ExtractPackageMember(member, "C:\\GAME\\PACKED.DAT"), 0);
    }
    EXPECT_TRUE(M().boxes.empty());
    EXPECT_TRUE(std::filesystem::is_directory(drive.Root() / "GAME/PACKED.DAT/inside"));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PACKED.DAT"});
}

TEST_F(ExtractTest, UnknownMemberIsReported) {
    // A path-prefixed name, a prefix of a real name and the empty name all fail to match. The
    // boxes are cleared on each pass, so each call must raise exactly one.
    for (const char* member : {"NONE.DAT", "GAME\\UPDATE.INI", "UPDATE.IN", ""}) {
        M().boxes.clear();
        EXPECT_EQ(ExtractPackageMember(member, "C:\\GAME\\X.DAT"), 0) << member;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't Find File in Resource !!"});
    }
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ExtractTest, EmptyPackageHasNoMember) {
    // Reopens with zero entries, so every lookup misses.
    Open({});
    EXPECT_EQ(ExtractPackageMember("UPDATE.INI", "C:\\GAME\\UPDATE.INI"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't Find File in Resource !!"});
}

// The test sets free space to `Size + freeMinusSize + extraFree`. For example, OneByteShort with
// PACKED.DAT gives 3799 free bytes against 3800 needed, so the message names 1 byte.
struct SpaceCase {
    const char* name;
    const char* member;
    int64_t freeMinusSize; // free bytes relative to the member's Size
    uint64_t extraFree;    // added on top, for figures beyond 4 GiB
    const char* missing;   // null: enough room
};

class ExtractSpaceTest : public ExtractTest, public testing::WithParamInterface<SpaceCase> {};

TEST_P(ExtractSpaceTest, ComparesWithTheCallersFreeBytes) {
    const SpaceCase& c = GetParam();
    // The destination is always PACKED.DAT, even for another member, so a refusal can be seen to
    // leave the installed bytes alone.
    drive.Write("GAME/PACKED.DAT", "installed");
    DWORD size = Entry(c.member).Size;
    // The DWORD size is widened to int64 before adding, so a negative `freeMinusSize` cannot wrap.
    M().drives['C'].free = static_cast<uint64_t>(size + c.freeMinusSize) + c.extraFree;

    int result = ExtractPackageMember(c.member, "C:\\GAME\\PACKED.DAT");
    if (c.missing == nullptr) {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(M().boxes.empty());
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(BoxTexts(),
                  std::vector<std::string>{std::string("ディスク容量が足りません。C: ドライブに ") +
                                           c.missing + " バイトの空き容量が必要です"});
        EXPECT_EQ(drive.Read("GAME/PACKED.DAT"), "installed");
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PACKED.DAT"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractSpaceTest,
    testing::Values(SpaceCase{"ExactlyEqual", "PACKED.DAT", 0, 0, nullptr},
                    SpaceCase{"OneByteShort", "PACKED.DAT", -1, 0, "1"},
                    SpaceCase{"AllShort", "PLAIN.DAT", -static_cast<int64_t>(PlainText.size()), 0,
                              "20"},
                    // The low 32 bits of the figure are below Size, the whole is not.
                    SpaceCase{"FourGiBAndLittle", "PACKED.DAT",
                              -static_cast<int64_t>(CompressedText.size()), 4ull << 30, nullptr},
                    SpaceCase{"EmptyMemberOnFullDisk", "EMPTY.DAT", 0, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    const char* member;
    // Runs after SetUp and before the extraction. It may change an entry, the image bytes or
    // `PackageImage.Length`.
    std::function<void(ExtractTest&)> damage;
    MemberDataFailure failure; // what ReadMemberData reports
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class ExtractDamageTest : public ExtractTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(ExtractDamageTest, IsReportedAndWritesNothing) {
    const DamageCase& c = GetParam();
    drive.Write("GAME/TARGET.DAT", "installed");
    // The damage is applied only after TARGET.DAT exists, so the test can show that the old file
    // survives.
    GetParam().damage(*this);
    EXPECT_EQ(ExtractPackageMember(c.member, "C:\\GAME\\TARGET.DAT"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"UPDATE.FA2 is damaged"});
    EXPECT_EQ(drive.Read("GAME/TARGET.DAT"), "installed");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"TARGET.DAT"});
}

TEST_P(ExtractDamageTest, ReadMemberDataSaysWhy) {
    const DamageCase& c = GetParam();
    GetParam().damage(*this);
    ULONGLONG offset = 0;
    // The offset comes from the same lookup the extraction uses, so it already reflects any
    // damaged earlier entry.
    const PackageEntry* entry = FindPackageMember(PackageDirectory, c.member, &offset);
    ASSERT_NE(entry, nullptr);
    HGLOBAL block = nullptr;
    MemberDataResult result;
    EXPECT_EQ(
        ReadMemberData(PackageImage.Data, PackageImage.Length, entry, offset, &block, &result),
        nullptr);
    EXPECT_EQ(result.Failure, c.failure);
    // A failing read may still have allocated the decode block. It is freed here so that
    // TearDown's count stays zero.
    if (block != nullptr) {
        GlobalFree(block);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractDamageTest,
    testing::Values(
        DamageCase{"PlainPastTheImage", "PLAIN.DAT",
                   [](ExtractTest& t) {
                       // One byte short of the member's last stored byte.
                       PackageImage.Length =
                           t.Offset("PLAIN.DAT") + t.Entry("PLAIN.DAT").StoredSize - 1;
                   },
                   MemberOutsideImage},
        DamageCase{"PackedPastTheImage", "PACKED.DAT",
                   [](ExtractTest& t) { PackageImage.Length = t.Offset("PACKED.DAT") + 4; },
                   MemberOutsideImage},
        DamageCase{"StoredSizeWrapsTheOffset", "PLAIN.DAT",
                   [](ExtractTest& t) { t.Entry("UPDATE.INI").StoredSize = 0xFFFFFFF8u; },
                   MemberOutsideImage},
        DamageCase{"PlainSizeNotStoredSize", "PLAIN.DAT",
                   [](ExtractTest& t) { t.Entry("PLAIN.DAT").Size += 1; }, MemberSizesDiffer},
        DamageCase{"PackedShorterThanSize", "PACKED.DAT",
                   [](ExtractTest& t) { t.Entry("PACKED.DAT").Size += 1; }, MemberBlockShort},
        DamageCase{"PackedLongerThanSize", "PACKED.DAT",
                   [](ExtractTest& t) { t.Entry("PACKED.DAT").Size -= 1; }, MemberBlockDamaged},
        DamageCase{"PackedBlockCutShort", "PACKED.DAT",
                   [](ExtractTest& t) { t.Entry("PACKED.DAT").StoredSize /= 2; },
                   MemberSizeBeyondBlock},
        DamageCase{"PackedBytesGarbled", "PACKED.DAT",
                   [](ExtractTest& t) {
                       // The compressed bytes start where the lookup walks to, so only that
                       // member's data is overwritten.
                       DWORD offset = t.Offset("PACKED.DAT");
                       std::memset(t.image.data() + offset, 0xFF, t.Entry("PACKED.DAT").StoredSize);
                   },
                   MemberBlockDamaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractTest, DecodeBlockThatCannotBeHadIsReported) {
    drive.Write("GAME/PACKED.DAT", "installed");
    // One byte below `Size`, so the decode block, which needs at least `Size` bytes, cannot be
    // allocated.
    M().globalAllocLimit = Entry("PACKED.DAT").Size - 1;
    EXPECT_EQ(ExtractPackageMember("PACKED.DAT", "C:\\GAME\\PACKED.DAT"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't Allocate Memory !!"});
    EXPECT_EQ(drive.Read("GAME/PACKED.DAT"), "installed");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PACKED.DAT"});
}

// A few stored bytes that claim almost 4 GiB are damage, found before the
// decode block is asked for.
TEST_F(ExtractTest, SizeBeyondWhatTheBlockCanHoldIsDamageWithoutAnAllocation) {
    // With a 1 MiB limit, any allocation attempt would raise the memory box. Getting the damage
    // box instead shows the size is rejected before the request is made.
    drive.Write("GAME/PACKED.DAT", "installed");
    Entry("PACKED.DAT").Size = 0xF0000000u;
    M().globalAllocLimit = 1 << 20;
    EXPECT_EQ(ExtractPackageMember("PACKED.DAT", "C:\\GAME\\PACKED.DAT"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"UPDATE.FA2 is damaged"});
    EXPECT_EQ(drive.Read("GAME/PACKED.DAT"), "installed");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PACKED.DAT"});
}

TEST_F(ExtractTest, FailedWriteKeepsTheOldFile) {
    for (bool readOnly : {false, true}) {
        drive.Write("GAME/PLAIN.DAT", "the installed game file");
        if (readOnly) {
            std::filesystem::permissions(drive.Root() / "GAME/PLAIN.DAT",
                                         std::filesystem::perms::owner_read);
        }
        // The new content goes to the next temporary name in the folder: the
        // machine numbers them upward, so while the probe exists the
        // extraction takes the number after it. Writes to that file fail.
        char probe[MAX_PATH];
        UINT number = GetTempFileNameA("C:\\GAME\\", "UPD", 0, probe);
        ASSERT_NE(number, 0u);
        char next[MAX_PATH];
        // Unique numbers are 16-bit and 0 asks for a generated name, so 0xFFFF wraps to 1. For
        // example, a probe of 5 gives 6. A nonzero unique number only builds the path and creates
        // no file.
        ASSERT_NE(GetTempFileNameA("C:\\GAME\\", "UPD", number % 0xFFFF + 1, next), 0u);
        M().failWritesTo = next;

        EXPECT_EQ(ExtractPackageMember("PLAIN.DAT", "C:\\GAME\\PLAIN.DAT"), 0) << readOnly;
        EXPECT_TRUE(M().boxes.empty());
        EXPECT_EQ(drive.Read("GAME/PLAIN.DAT"), "the installed game file");
        EXPECT_EQ(GetFileAttributesA("C:\\GAME\\PLAIN.DAT") & FILE_ATTRIBUTE_READONLY,
                  readOnly ? FILE_ATTRIBUTE_READONLY : 0u)
            << "the read-only mark is kept";
        // Removing the probe lets the second pass start from an empty folder apart from PLAIN.DAT.
        ASSERT_TRUE(DeleteFileA(probe));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PLAIN.DAT"});
    }
}

// Another program holds the installed file open and shares nothing: the
// replace is refused, silently, and the folder keeps only the old file.
TEST_F(ExtractTest, DestinationHeldOpenKeepsTheOldFile) {
    // Covers both the stored path and the compressed path.
    for (const char* member : {"PLAIN.DAT", "PACKED.DAT"}) {
        const std::string installed = std::string("GAME/") + member;
        const std::string path = std::string("C:\\GAME\\") + member;
        drive.Write(installed, "the installed game file");
        // A share mode of 0 means no other open of the file succeeds while `held` is open.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        EXPECT_EQ(ExtractPackageMember(member, path.c_str()), 0) << member;
        EXPECT_TRUE(M().boxes.empty());
        EXPECT_TRUE(CloseHandle(held));
        EXPECT_EQ(drive.Read(installed), "the installed game file");
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{member});
        // Deleted so that the next pass writes a fresh installed file.
        ASSERT_TRUE(DeleteFileA(path.c_str()));
    }
}

TEST_F(ExtractTest, MissingFolderFailsWithoutMessage) {
    // The NONE folder does not exist, and the failure raises no box.
    EXPECT_EQ(ExtractPackageMember("PLAIN.DAT", "C:\\GAME\\NONE\\PLAIN.DAT"), 0);
    EXPECT_TRUE(M().boxes.empty());
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ExtractTest, WholeFileWithoutTimestampKeepsTheWriteTime) {
    std::string text = "written now";
    EXPECT_EQ(
        WriteWholeFile("C:\\GAME\\NOW.TXT", text.data(), static_cast<DWORD>(text.size()), nullptr),
        1);
    EXPECT_EQ(drive.Read("GAME/NOW.TXT"), text);
    struct stat info {};
    ASSERT_EQ(stat((drive.Root() / "GAME/NOW.TXT").c_str(), &info), 0);
    // Within 300 seconds of now shows that no stored stamp was applied.
    EXPECT_LT(std::time(nullptr) - info.st_mtim.tv_sec, 300);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"NOW.TXT"});
}

TEST_F(ExtractTest, WholeFileNeedsAFolder) {
    // A bare name has no folder to write into, and neither does the empty path.
    for (const char* path : {"X.TXT", UnjoinablePath, ""}) {
        EXPECT_EQ(WriteWholeFile(path, "x", 1, &Stamp), 0) << path;
    }
    // A path longer than MAX_PATH (260 characters) is refused as well.
    std::string tooLong = "C:\\GAME\\" + std::string(300, 'x');
    EXPECT_EQ(WriteWholeFile(tooLong.c_str(), "x", 1, &Stamp), 0);
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ExtractTest, WholeFileAtTheDriveRoot) {
    // A file directly under the drive root counts as having a folder.
    EXPECT_EQ(WriteWholeFile("C:\\ROOT.TXT", "r", 1, &Stamp), 1);
    EXPECT_EQ(drive.Read("ROOT.TXT"), "r");
    ExpectStamped("ROOT.TXT");
}

} // namespace
