/*
 * Exercises GetTempPathA and GetTempFileNameA against the fixture's machine. The tests set or
 * clear its tempPath field directly, and drive C: is backed by a host folder so that created files
 * can be checked on disk.
 */
#include "tests/unit/platform/platform_fixture.h"

#include <cstring>
#include <string>

namespace {

using TempTest = PlatformTest;

TEST_F(TempTest, TempPathEndsInABackslash) {
    struct Case {
        std::string machinePath;
        std::string expected;
    };
    // The last case ends in 表, whose trail byte is 0x5C, yet a backslash must still be appended,
    // so the check for a final separator has to step by characters rather than look at the last
    // byte.
    const Case cases[] = {
        {"C:\\TEMP\\", "C:\\TEMP\\"},
        {"C:\\TEMP", "C:\\TEMP\\"},
        {"C:\\一時表", "C:\\一時表\\"}, // the trail byte 0x5C is no separator
    };
    for (const Case& c : cases) {
        Machine().tempPath = c.machinePath;
        char buffer[MAX_PATH];
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), c.expected.size());
        EXPECT_EQ(std::string(buffer), c.expected);
    }
}

TEST_F(TempTest, TempPathReportsTheRoomItNeeds) {
    char buffer[8] = "unused";
    // 9 is the 8 characters of "C:\TEMP\" plus its terminator; with a buffer of 8 nothing is
    // written and the needed size is returned. An empty tempPath gives 0.
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 9u); // "C:\TEMP\" and its terminator
    EXPECT_STREQ(buffer, "unused");
    Machine().tempPath.clear();
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
}

TEST_F(TempTest, TempFileNamesAreUniqueAndCreated) {
    fs::create_directories(DriveC() / "TEMP");
    // UPD1.tmp already exists, so number 1 is passed over; names are the first three characters of
    // the prefix plus a hexadecimal number, and the folder works with or without its final
    // backslash.
    WriteHostFile(DriveC() / "TEMP" / "UPD1.tmp", "taken");
    char first[MAX_PATH];
    char second[MAX_PATH];
    const UINT a = GetTempFileNameA("C:\\TEMP\\", "UPDATE", 0, first);
    const UINT b = GetTempFileNameA("C:\\TEMP", "UPDATE", 0, second);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(std::string(first), "C:\\TEMP\\UPD2.tmp");
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(std::string(second), "C:\\TEMP\\UPD3.tmp");
    EXPECT_TRUE(fs::exists(DriveC() / "TEMP" / "UPD2.tmp"));
    EXPECT_TRUE(fs::exists(DriveC() / "TEMP" / "UPD3.tmp"));
    EXPECT_EQ(ReadHostFile(DriveC() / "TEMP" / "UPD1.tmp"), "taken");
}

TEST_F(TempTest, GivenNumberOnlyFormsTheName) {
    char name[MAX_PATH];
    // With a nonzero number the call returns that number and forms the name in lowercase hex,
    // cutting the prefix to three characters (six bytes here), but creates no file.
    EXPECT_EQ(GetTempFileNameA("C:\\", "ゲーム表", 0xBEEF, name), 0xBEEFu);
    EXPECT_EQ(std::string(name), "C:\\ゲームbeef.tmp"); // three characters of the prefix
    EXPECT_FALSE(fs::exists(DriveC() / Utf8(u8"ゲームbeef.tmp")));
}

TEST_F(TempTest, TempFileInMissingFolderFails) {
    char name[MAX_PATH];
    // A missing folder fails with ERROR_DIRECTORY whether the number is chosen by the call or
    // given.
    for (const UINT unique : {0u, 0x1234u}) {
        SetLastError(0);
        EXPECT_EQ(GetTempFileNameA("C:\\NONE", "T", unique, name), 0u) << unique;
        EXPECT_EQ(GetLastError(), ERROR_DIRECTORY) << unique;
    }
}

} // namespace
