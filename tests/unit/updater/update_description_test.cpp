/*
 * Checks the helpers that read an update description: the two-digit UpdateFile and CopyFile keys,
 * choosing an entry for the running variant, splitting a one-digit disc prefix, taking a member's
 * name from a path, and judging an entry path against an install folder. Each parameterised suite
 * runs one call per table row and compares the result with the row's expected value. Path literals
 * are code page 932 bytes, so a double-byte character whose trail byte looks like '\', '|' or '.'
 * must not be read as that character. The last test ties the length refusal to the join that
 * AppendPathComponent really makes.
 */
#include "updater/update_description.h"

#include "common/services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Numbers are zero-padded to two digits, so 7 gives "UpdateFile07" and not "UpdateFile7"; 15 is
// the last of 16 numbers counted from 00, matching the two capacities checked below.
TEST(UpdateDescriptionKeys, TwoDigitNumbers) {
    struct Case {
        int number;
        const char* update;
        const char* copy;
    };
    for (const Case& c :
         {Case{0, "UpdateFile00", "CopyFile00"}, Case{7, "UpdateFile07", "CopyFile07"},
          Case{15, "UpdateFile15", "CopyFile15"}}) {
        // One buffer serves both calls; EXPECT_STREQ compares whole strings, so each format must
        // overwrite the previous key completely, terminator included.
        char key[1024];
        FormatUpdateFileKey(key, c.number);
        EXPECT_STREQ(key, c.update);
        FormatCopyFileKey(key, c.number);
        EXPECT_STREQ(key, c.copy);
    }
    EXPECT_EQ(UpdateListCapacity, 16);
    EXPECT_EQ(CopyListCapacity, 16);
}

// value is the raw text of a key; entry is the path expected back for the running variant.
struct VariantCase {
    const char* name;
    const char* value;
    int32_t variant;
    const char* entry; // null: passed over
};

class EntryForVariantTest : public testing::TestWithParam<VariantCase> {};

// A prefix exists only when the second byte is a comma, and the first byte minus '0' is the
// variant it names: "A,X" names 'A' - '0' = 17, so letters are not refused. "12,X" has '2' in
// second place, so the whole value is the entry for any variant. "1," yields an empty entry, not
// null.
TEST_P(EntryForVariantTest, SelectsByTheVariantDigit) {
    const VariantCase& c = GetParam();
    const char* entry = EntryForVariant(c.value, c.variant);
    if (c.entry == nullptr) {
        EXPECT_EQ(entry, nullptr);
    } else {
        // ASSERT stops the case here, so EXPECT_STREQ never compares against a null pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry, c.entry);
    }
}

// Each case's name becomes its test name through the lambda, so names must be unique and made of
// letters, digits and underscores only.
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

// disc and path are compared only when result is non-zero.
struct DiscPrefixCase {
    const char* name;
    const char* entry;
    int result;
    int32_t disc;
    const char* path;
};

class SplitDiscPrefixTest : public testing::TestWithParam<DiscPrefixCase> {};

// A colon in second place makes the first byte a disc number from 0 to 9, and "12:X" has '2'
// there, so it stays whole with disc 0. A letter or sign before the colon returns 0, and the -7
// and nullptr starting values prove that a refusal writes neither output.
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

// Only a backslash read as a single-byte character splits the path; a trailing backslash leaves an
// empty name, and '/' is kept as part of the name.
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
        // The path is streamed into the failure message, so a failing row names its input.
        EXPECT_EQ(std::string(MemberNameOf(c.path.c_str())), c.name) << c.path;
    }
}

// An entry's path joined to an install folder of 18 bytes, unless a case
// names its own folder.
constexpr const char* Install = "C:\\Games\\Starlight";

// problem is the refusal CheckEntryPath must return; folder defaults to the 18-byte Install.
struct EntryPathCase {
    const char* name;
    std::string path; // code page 932
    EntryRefusal problem;
    const char* folder = Install;
};

// gtest calls this overload to show a failing parameter; only its name is printed, not paths of up
// to 256 bytes.
void PrintTo(const EntryPathCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckEntryPathTest : public testing::TestWithParam<EntryPathCase> {};

// A colon after a lone leading letter is a drive ("C:X.DAT"), and any other colon is a stream
// ("1:X.DAT"). Both '\' and '/' separate components, so "A\/B" has an empty part.
TEST_P(CheckEntryPathTest, RefusesWhatWouldNotReachTheNamedFile) {
    const EntryPathCase& c = GetParam();
    EXPECT_EQ(CheckEntryPath(c.path.c_str(), c.folder), c.problem);
}

// Builds the long paths that probe the length limits.
std::string Repeat(char c, size_t count) {
    return std::string(count, c);
}

// Components of only dots and blanks from two characters on ("..", "...", ". . ") climb out, while
// a lone "." is refused for its trailing dot. Device names match in any case and whatever follows
// their first dot or blank. The devices are COM1 to COM9, LPT1 to LPT9 and CONIN$, and a device is
// refused as a folder too. Lengths: 18 + 1 + 239 = 258, plus two NULs is 260. After "C:\", which
// already ends in a backslash, 3 + 255 = 258 with no separator added.
INSTANTIATE_TEST_SUITE_P(
    Hostile, CheckEntryPathTest,
    testing::Values(
        EntryPathCase{"LeadingBackslash", "\\X.DAT", EntryRooted},
        EntryPathCase{"LeadingSlash", "/X.DAT", EntryRooted},
        EntryPathCase{"Unc", "\\\\server\\share\\X.DAT", EntryRooted},
        EntryPathCase{"UncWithSlashes", "//server/share/X.DAT", EntryRooted},
        EntryPathCase{"DriveRelative", "C:X.DAT", EntryDrive},
        EntryPathCase{"DriveRooted", "c:\\WINDOWS\\X.DAT", EntryDrive},
        EntryPathCase{"DriveWithSlash", "Z:/X", EntryDrive},
        EntryPathCase{"DriveOnly", "a:b", EntryDrive},
        EntryPathCase{"StreamAfterName", "X.DAT:evil", EntryStream},
        EntryPathCase{"StreamInFolder", "DATA\\AB:C\\X", EntryStream},
        EntryPathCase{"StreamAfterDigit", "1:X.DAT", EntryStream},
        EntryPathCase{"StreamAfterDoubleByte", "表:X", EntryStream},
        EntryPathCase{"DotDot", "..", EntryClimbsOut},
        EntryPathCase{"DotDotFirst", "..\\X.DAT", EntryClimbsOut},
        EntryPathCase{"DotDotLater", "A\\..\\..\\X.DAT", EntryClimbsOut},
        EntryPathCase{"DotDotWithSlashes", "A/../../X.DAT", EntryClimbsOut},
        EntryPathCase{"ThreeDots", "...\\X.DAT", EntryClimbsOut},
        EntryPathCase{"DotsAndBlanks", ". . \\X.DAT", EntryClimbsOut},
        EntryPathCase{"Empty", "", EntryEmptyComponent},
        EntryPathCase{"DoubleBackslash", "A\\\\B", EntryEmptyComponent},
        EntryPathCase{"BackslashAndSlash", "A\\/B", EntryEmptyComponent},
        EntryPathCase{"TrailingBackslash", "DATA\\", EntryEmptyComponent},
        EntryPathCase{"DoubleByteThenTrailingBackslash", "ソ\\", EntryEmptyComponent},
        EntryPathCase{"Con", "CON", EntryDeviceName},
        EntryPathCase{"ConLowerCase", "con", EntryDeviceName},
        EntryPathCase{"ConWithExtension", "con.txt", EntryDeviceName},
        EntryPathCase{"ConWithTwoExtensions", "Con.a.b", EntryDeviceName},
        EntryPathCase{"ConBlankBeforeExtension", "CON .TXT", EntryDeviceName},
        EntryPathCase{"ConDotsBeforeExtension", "CON..TXT", EntryDeviceName},
        EntryPathCase{"ConTrailingDot", "CON.", EntryDeviceName},
        EntryPathCase{"Nul", "DATA\\NUL.DAT", EntryDeviceName},
        EntryPathCase{"Aux", "aux", EntryDeviceName},
        EntryPathCase{"Prn", "Prn.log", EntryDeviceName},
        EntryPathCase{"Com1", "COM1", EntryDeviceName},
        EntryPathCase{"Com9", "com9.dat", EntryDeviceName},
        EntryPathCase{"Lpt1MixedCase", "Lpt1.dat", EntryDeviceName},
        EntryPathCase{"Lpt9", "LPT9", EntryDeviceName},
        EntryPathCase{"ConsoleInput", "conin$", EntryDeviceName},
        EntryPathCase{"DeviceAsFolder", "COM1\\X.DAT", EntryDeviceName},
        EntryPathCase{"DeviceAfterDoubleByteFolder", "表\\CON", EntryDeviceName},
        EntryPathCase{"TrailingDot", "X.DAT.", EntryTrailingDotOrBlank},
        EntryPathCase{"TrailingBlank", "X.DAT ", EntryTrailingDotOrBlank},
        EntryPathCase{"FolderTrailingDot", "DATA.\\X.DAT", EntryTrailingDotOrBlank},
        EntryPathCase{"FolderTrailingBlank", "DATA \\X.DAT", EntryTrailingDotOrBlank},
        EntryPathCase{"SingleDot", ".\\X.DAT", EntryTrailingDotOrBlank},
        EntryPathCase{"DoubleByteThenDot", "表.", EntryTrailingDotOrBlank},
        EntryPathCase{"Question", "X?.DAT", EntryBadCharacter},
        EntryPathCase{"Star", "*.*", EntryBadCharacter},
        EntryPathCase{"Pipe", "A|B", EntryBadCharacter},
        EntryPathCase{"Less", "A<B", EntryBadCharacter},
        EntryPathCase{"Greater", "A>B", EntryBadCharacter},
        EntryPathCase{"Quote", "A\"B", EntryBadCharacter},
        EntryPathCase{"Tab", "A\tB", EntryBadCharacter},
        // 18 + 1 + 239 bytes and two NULs fill the PathBuffer.
        EntryPathCase{"OneByteTooLong", Repeat('X', 240), EntryTooLong},
        EntryPathCase{"TooLongAfterARoot", Repeat('X', 256), EntryTooLong, "C:\\"},
        // The folder the file lands in, "C:\Games\Starlight\DDD...\", has
        // 248 bytes: no room for a temporary file "UPDxxxx.TMP" beside it.
        EntryPathCase{"NoRoomForATemporaryFile", Repeat('D', 228) + "\\A", EntryTooLong},
        // The first problem from the left wins over the length.
        EntryPathCase{"DeviceBeforeLength", "CON\\" + Repeat('X', 240), EntryDeviceName}),
    [](const auto& info) { return std::string(info.param.name); });

// A device name must be the whole part before the first dot, so "CON_1", "ACON", "NULL", "COM0"
// and "COM10" pass. Only trailing dots and blanks are refused, not leading ones. With 226 'D's the
// folder is 18 + 1 + 226 + 1 = 246 bytes, which leaves room for the temporary file; 248 bytes does
// not.
INSTANTIATE_TEST_SUITE_P(
    Allowed, CheckEntryPathTest,
    testing::Values(EntryPathCase{"Plain", "SCENE.PAK", EntryAccepted},
                    EntryPathCase{"InFolders", "DATA\\SUB\\X.DAT", EntryAccepted},
                    EntryPathCase{"SlashSeparator", "DATA/X.DAT", EntryAccepted},
                    EntryPathCase{"ConfigSys", "CONFIG.SYS", EntryAccepted},
                    EntryPathCase{"Console", "console.txt", EntryAccepted},
                    EntryPathCase{"Com10", "COM10", EntryAccepted},
                    EntryPathCase{"Com0", "COM0.DAT", EntryAccepted},
                    EntryPathCase{"Lpt0", "LPT0", EntryAccepted},
                    EntryPathCase{"Null", "NULL.DAT", EntryAccepted},
                    EntryPathCase{"DeviceInsideAName", "ACON.TXT", EntryAccepted},
                    EntryPathCase{"DeviceThenUnderscore", "CON_1.TXT", EntryAccepted},
                    EntryPathCase{"ShortName", "a.b", EntryAccepted},
                    EntryPathCase{"DotsInside", "X..Y.DAT", EntryAccepted},
                    EntryPathCase{"LeadingDot", ".HIDDEN", EntryAccepted},
                    EntryPathCase{"LeadingBlank", " X.DAT", EntryAccepted},
                    EntryPathCase{"Japanese", "星空の約束\\セーブ.DAT", EntryAccepted},
                    // 表 and ソ are 0x95 0x5C and 0x83 0x5C: their trail
                    // byte is no separator, so no empty part follows.
                    EntryPathCase{"TrailByte5C", "表", EntryAccepted},
                    EntryPathCase{"TrailByte5CInFolder", "ソフト\\ゲーム表\\ソ.DAT", EntryAccepted},
                    // ポ is 0x83 0x7C: its trail byte is no '|'.
                    EntryPathCase{"TrailByte7C", "ポ.DAT", EntryAccepted},
                    EntryPathCase{"HalfWidthKatakana", "ｱ.DAT", EntryAccepted},
                    EntryPathCase{"LongestThatFits", Repeat('X', 239), EntryAccepted},
                    EntryPathCase{"LongestAfterARoot", Repeat('X', 255), EntryAccepted, "C:\\"},
                    EntryPathCase{"RoomForATemporaryFile", Repeat('D', 226) + "\\A",
                                  EntryAccepted}),
    [](const auto& info) { return std::string(info.param.name); });

// The length check and AppendPathComponent agree: what fits is joined
// whole, one byte more leaves the unjoinable path.
TEST(CheckEntryPath, LengthAgreesWithTheJoin) {
    // For each folder (the install folder, a root ending in a backslash, and none at all), the
    // path grows one byte at a time until one more would be refused. The path left is the longest
    // that CheckEntryPath accepts for that folder.
    for (const char* folder : {Install, "C:\\", ""}) {
        std::string path = "X";
        while (CheckEntryPath((path + "X").c_str(), folder) == EntryAccepted) {
            path += 'X';
        }
        // The zeroed buffer holds the join; lstrcpyA and lstrlenA are the ANSI Win32 string calls.
        PathBuffer joined = {};
        lstrcpyA(joined, folder);
        AppendPathComponent(joined, path.c_str());
        EXPECT_EQ(lstrlenA(joined), JoinedPathLength(folder, path.c_str())) << folder;
        // The longest accepted join leaves exactly two bytes of the buffer, the two terminating
        // NULs.
        EXPECT_EQ(JoinedPathLength(folder, path.c_str()) + 2, PathBufferSize) << folder;
        path += 'X';
        EXPECT_EQ(CheckEntryPath(path.c_str(), folder), EntryTooLong) << folder;
        lstrcpyA(joined, folder);
        AppendPathComponent(joined, path.c_str());
        // One byte past the limit, the join is not truncated: the buffer holds UnjoinablePath
        // instead.
        EXPECT_STREQ(joined, UnjoinablePath) << folder;
    }
}

} // namespace
