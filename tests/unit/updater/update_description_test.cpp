#include "updater/update_description.h"

#include "common/services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UpdateDescriptionKeys, TwoDigitNumbers) {
    struct Case {
        int number;
        const char* update;
        const char* copy;
    };
    for (const Case& c :
         {Case{0, "UpdateFile00", "CopyFile00"}, Case{7, "UpdateFile07", "CopyFile07"},
          Case{15, "UpdateFile15", "CopyFile15"}}) {
        char key[1024];
        FormatUpdateFileKey(key, c.number);
        EXPECT_STREQ(key, c.update);
        FormatCopyFileKey(key, c.number);
        EXPECT_STREQ(key, c.copy);
    }
    EXPECT_EQ(UpdateListCapacity, 16);
    EXPECT_EQ(CopyListCapacity, 16);
}

struct VariantCase {
    const char* name;
    const char* value;
    int32_t variant;
    const char* entry; // null: passed over
};

class EntryForVariantTest : public testing::TestWithParam<VariantCase> {};

TEST_P(EntryForVariantTest, SelectsByTheVariantDigit) {
    const VariantCase& c = GetParam();
    const char* entry = EntryForVariant(c.value, c.variant);
    if (c.entry == nullptr) {
        EXPECT_EQ(entry, nullptr);
    } else {
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry, c.entry);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, EntryForVariantTest,
    testing::Values(VariantCase{"NoPrefix", "DATA.PAK", 1, "DATA.PAK"},
                    VariantCase{"SameVariant", "1,README.TXT", 1, "README.TXT"},
                    VariantCase{"OtherVariant", "2,README.TXT", 1, nullptr},
                    VariantCase{"VariantZero", "0,A\\B.DAT", 0, "A\\B.DAT"},
                    VariantCase{"OneCharacter", "X", 0, "X"},
                    VariantCase{"CommaLater", "12,X", 12, "12,X"},
                    VariantCase{"LetterDigit", "A,X", 'A' - '0', "X"},
                    // Half-width katakana ｱ is the single byte 0xB1: its code, not a negative char.
                    VariantCase{"ByteAbove7F", "ｱ,X", 0xB1 - '0', "X"},
                    VariantCase{"PrefixOnly", "1,", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct DiscPrefixCase {
    const char* name;
    const char* entry;
    int result;
    int32_t disc;
    const char* path;
};

class SplitDiscPrefixTest : public testing::TestWithParam<DiscPrefixCase> {};

TEST_P(SplitDiscPrefixTest, TakesOneDigitBeforeAColon) {
    const DiscPrefixCase& c = GetParam();
    int32_t disc = -7;
    const char* path = nullptr;
    EXPECT_EQ(SplitDiscPrefix(c.entry, disc, path), c.result);
    if (c.result) {
        EXPECT_EQ(disc, c.disc);
        EXPECT_STREQ(path, c.path);
    } else {
        EXPECT_EQ(disc, -7);
        EXPECT_EQ(path, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SplitDiscPrefixTest,
    testing::Values(DiscPrefixCase{"NoPrefix", "MOVIE\\OP.AVI", 1, 0, "MOVIE\\OP.AVI"},
                    DiscPrefixCase{"DiscTwo", "2:MOVIE", 1, 2, "MOVIE"},
                    DiscPrefixCase{"DiscZero", "0:X.DAT", 1, 0, "X.DAT"},
                    DiscPrefixCase{"DiscNine", "9:X.DAT", 1, 9, "X.DAT"},
                    DiscPrefixCase{"OneCharacter", "X", 1, 0, "X"},
                    DiscPrefixCase{"TwoDigits", "12:X", 1, 0, "12:X"},
                    DiscPrefixCase{"DriveLetterRefused", "E:MOVIE", 0, 0, nullptr},
                    DiscPrefixCase{"SignRefused", "-:X", 0, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemberNameOf, PartAfterTheLastBackslash) {
    struct Case {
        std::string path;
        std::string name;
    };
    for (const Case& c :
         {Case{"README.TXT", "README.TXT"}, Case{"DATA\\README.TXT", "README.TXT"},
          Case{"A\\B\\C.PAK", "C.PAK"}, Case{"DATA\\", ""},
          // ソ and 表 end in byte 0x5C, which is no separator here.
          Case{"ソ", "ソ"}, Case{"表.DAT", "表.DAT"}, Case{"DATA\\ゲーム表", "ゲーム表"},
          Case{"ゲーム表\\X.PAK", "X.PAK"}, Case{"A/B.PAK", "A/B.PAK"}}) {
        EXPECT_EQ(std::string(MemberNameOf(c.path.c_str())), c.name) << c.path;
    }
}

// An entry's path joined to an install folder of 18 bytes, unless a case
// names its own folder.
constexpr const char* Install = "C:\\Games\\Starlight";

struct EntryPathCase {
    const char* name;
    std::string path; // code page 932
    EntryPathProblem problem;
    const char* folder = Install;
};

void PrintTo(const EntryPathCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckEntryPathTest : public testing::TestWithParam<EntryPathCase> {};

TEST_P(CheckEntryPathTest, RefusesWhatWouldNotReachTheNamedFile) {
    const EntryPathCase& c = GetParam();
    EXPECT_EQ(CheckEntryPath(c.path.c_str(), c.folder), c.problem);
}

std::string Repeat(char c, size_t count) {
    return std::string(count, c);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, CheckEntryPathTest,
    testing::Values(
        EntryPathCase{"LeadingBackslash", "\\X.DAT", EntryPathRooted},
        EntryPathCase{"LeadingSlash", "/X.DAT", EntryPathRooted},
        EntryPathCase{"Unc", "\\\\server\\share\\X.DAT", EntryPathRooted},
        EntryPathCase{"UncWithSlashes", "//server/share/X.DAT", EntryPathRooted},
        EntryPathCase{"DriveRelative", "C:X.DAT", EntryPathDrive},
        EntryPathCase{"DriveRooted", "c:\\WINDOWS\\X.DAT", EntryPathDrive},
        EntryPathCase{"DriveWithSlash", "Z:/X", EntryPathDrive},
        EntryPathCase{"DriveOnly", "a:b", EntryPathDrive},
        EntryPathCase{"StreamAfterName", "X.DAT:evil", EntryPathStream},
        EntryPathCase{"StreamInFolder", "DATA\\AB:C\\X", EntryPathStream},
        EntryPathCase{"StreamAfterDigit", "1:X.DAT", EntryPathStream},
        EntryPathCase{"StreamAfterDoubleByte", "表:X", EntryPathStream},
        EntryPathCase{"DotDot", "..", EntryPathClimbsOut},
        EntryPathCase{"DotDotFirst", "..\\X.DAT", EntryPathClimbsOut},
        EntryPathCase{"DotDotLater", "A\\..\\..\\X.DAT", EntryPathClimbsOut},
        EntryPathCase{"DotDotWithSlashes", "A/../../X.DAT", EntryPathClimbsOut},
        EntryPathCase{"ThreeDots", "...\\X.DAT", EntryPathClimbsOut},
        EntryPathCase{"DotsAndBlanks", ". . \\X.DAT", EntryPathClimbsOut},
        EntryPathCase{"Empty", "", EntryPathEmptyComponent},
        EntryPathCase{"DoubleBackslash", "A\\\\B", EntryPathEmptyComponent},
        EntryPathCase{"BackslashAndSlash", "A\\/B", EntryPathEmptyComponent},
        EntryPathCase{"TrailingBackslash", "DATA\\", EntryPathEmptyComponent},
        EntryPathCase{"DoubleByteThenTrailingBackslash", "ソ\\", EntryPathEmptyComponent},
        EntryPathCase{"Con", "CON", EntryPathDeviceName},
        EntryPathCase{"ConLowerCase", "con", EntryPathDeviceName},
        EntryPathCase{"ConWithExtension", "con.txt", EntryPathDeviceName},
        EntryPathCase{"ConWithTwoExtensions", "Con.a.b", EntryPathDeviceName},
        EntryPathCase{"ConBlankBeforeExtension", "CON .TXT", EntryPathDeviceName},
        EntryPathCase{"ConDotsBeforeExtension", "CON..TXT", EntryPathDeviceName},
        EntryPathCase{"ConTrailingDot", "CON.", EntryPathDeviceName},
        EntryPathCase{"Nul", "DATA\\NUL.DAT", EntryPathDeviceName},
        EntryPathCase{"Aux", "aux", EntryPathDeviceName},
        EntryPathCase{"Prn", "Prn.log", EntryPathDeviceName},
        EntryPathCase{"Com1", "COM1", EntryPathDeviceName},
        EntryPathCase{"Com9", "com9.dat", EntryPathDeviceName},
        EntryPathCase{"Lpt1MixedCase", "Lpt1.dat", EntryPathDeviceName},
        EntryPathCase{"Lpt9", "LPT9", EntryPathDeviceName},
        EntryPathCase{"ConsoleInput", "conin$", EntryPathDeviceName},
        EntryPathCase{"DeviceAsFolder", "COM1\\X.DAT", EntryPathDeviceName},
        EntryPathCase{"DeviceAfterDoubleByteFolder", "表\\CON", EntryPathDeviceName},
        EntryPathCase{"TrailingDot", "X.DAT.", EntryPathTrailingDotOrBlank},
        EntryPathCase{"TrailingBlank", "X.DAT ", EntryPathTrailingDotOrBlank},
        EntryPathCase{"FolderTrailingDot", "DATA.\\X.DAT", EntryPathTrailingDotOrBlank},
        EntryPathCase{"FolderTrailingBlank", "DATA \\X.DAT", EntryPathTrailingDotOrBlank},
        EntryPathCase{"SingleDot", ".\\X.DAT", EntryPathTrailingDotOrBlank},
        EntryPathCase{"DoubleByteThenDot", "表.", EntryPathTrailingDotOrBlank},
        EntryPathCase{"Question", "X?.DAT", EntryPathBadCharacter},
        EntryPathCase{"Star", "*.*", EntryPathBadCharacter},
        EntryPathCase{"Pipe", "A|B", EntryPathBadCharacter},
        EntryPathCase{"Less", "A<B", EntryPathBadCharacter},
        EntryPathCase{"Greater", "A>B", EntryPathBadCharacter},
        EntryPathCase{"Quote", "A\"B", EntryPathBadCharacter},
        EntryPathCase{"Tab", "A\tB", EntryPathBadCharacter},
        // 18 + 1 + 239 bytes and two NULs fill the PathBuffer.
        EntryPathCase{"OneByteTooLong", Repeat('X', 240), EntryPathTooLong},
        EntryPathCase{"TooLongAfterARoot", Repeat('X', 256), EntryPathTooLong, "C:\\"},
        // The folder the file lands in, "C:\Games\Starlight\DDD...\", has
        // 248 bytes: no room for a temporary file "UPDxxxx.TMP" beside it.
        EntryPathCase{"NoRoomForATemporaryFile", Repeat('D', 228) + "\\A", EntryPathTooLong},
        // The first problem from the left wins over the length.
        EntryPathCase{"DeviceBeforeLength", "CON\\" + Repeat('X', 240), EntryPathDeviceName}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Allowed, CheckEntryPathTest,
    testing::Values(EntryPathCase{"Plain", "SCENE.PAK", EntryPathFits},
                    EntryPathCase{"InFolders", "DATA\\SUB\\X.DAT", EntryPathFits},
                    EntryPathCase{"SlashSeparator", "DATA/X.DAT", EntryPathFits},
                    EntryPathCase{"ConfigSys", "CONFIG.SYS", EntryPathFits},
                    EntryPathCase{"Console", "console.txt", EntryPathFits},
                    EntryPathCase{"Com10", "COM10", EntryPathFits},
                    EntryPathCase{"Com0", "COM0.DAT", EntryPathFits},
                    EntryPathCase{"Lpt0", "LPT0", EntryPathFits},
                    EntryPathCase{"Null", "NULL.DAT", EntryPathFits},
                    EntryPathCase{"DeviceInsideAName", "ACON.TXT", EntryPathFits},
                    EntryPathCase{"DeviceThenUnderscore", "CON_1.TXT", EntryPathFits},
                    EntryPathCase{"ShortName", "a.b", EntryPathFits},
                    EntryPathCase{"DotsInside", "X..Y.DAT", EntryPathFits},
                    EntryPathCase{"LeadingDot", ".HIDDEN", EntryPathFits},
                    EntryPathCase{"LeadingBlank", " X.DAT", EntryPathFits},
                    EntryPathCase{"Japanese", "星空の約束\\セーブ.DAT", EntryPathFits},
                    // 表 and ソ are 0x95 0x5C and 0x83 0x5C: their trail
                    // byte is no separator, so no empty part follows.
                    EntryPathCase{"TrailByte5C", "表", EntryPathFits},
                    EntryPathCase{"TrailByte5CInFolder", "ソフト\\ゲーム表\\ソ.DAT", EntryPathFits},
                    // ポ is 0x83 0x7C: its trail byte is no '|'.
                    EntryPathCase{"TrailByte7C", "ポ.DAT", EntryPathFits},
                    EntryPathCase{"HalfWidthKatakana", "ｱ.DAT", EntryPathFits},
                    EntryPathCase{"LongestThatFits", Repeat('X', 239), EntryPathFits},
                    EntryPathCase{"LongestAfterARoot", Repeat('X', 255), EntryPathFits, "C:\\"},
                    EntryPathCase{"RoomForATemporaryFile", Repeat('D', 226) + "\\A",
                                  EntryPathFits}),
    [](const auto& info) { return std::string(info.param.name); });

// The length check and AppendPathComponent agree: what fits is joined
// whole, one byte more leaves the unjoinable path.
TEST(CheckEntryPath, LengthAgreesWithTheJoin) {
    for (const char* folder : {Install, "C:\\", ""}) {
        std::string path = "X";
        while (CheckEntryPath((path + "X").c_str(), folder) == EntryPathFits) {
            path += 'X';
        }
        PathBuffer joined = {};
        lstrcpyA(joined, folder);
        AppendPathComponent(joined, path.c_str());
        EXPECT_EQ(lstrlenA(joined), JoinedPathLength(folder, path.c_str())) << folder;
        EXPECT_EQ(JoinedPathLength(folder, path.c_str()) + 2, PathBufferSize) << folder;
        path += 'X';
        EXPECT_EQ(CheckEntryPath(path.c_str(), folder), EntryPathTooLong) << folder;
        lstrcpyA(joined, folder);
        AppendPathComponent(joined, path.c_str());
        EXPECT_STREQ(joined, UnjoinablePath) << folder;
    }
}

} // namespace
