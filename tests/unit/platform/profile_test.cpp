#include "tests/unit/platform/platform_fixture.h"
#include "tests/unit/platform/profile_cases.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ProfileReader : public PlatformTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileReader, ReadsAsThePlatformDoes) {
    const ProfileCase& c = GetParam();
    if (c.file != nullptr) {
        WriteHostFile(DriveC() / "TEST.INI", c.file);
    }
    // Zero-filled as the program fills its buffers; the guard bytes beyond
    // `size` must stay untouched.
    std::vector<char> buffer(c.size + 8, '\x7F');
    std::fill_n(buffer.begin(), c.size, '\0');
    const DWORD count = GetPrivateProfileBytes(c.section, c.key, c.defaultValue, buffer.data(),
                                               c.size, "C:\\TEST.INI");
    EXPECT_EQ(count, c.expectedCount);
    if (c.key != nullptr) {
        EXPECT_STREQ(buffer.data(), c.expected);
    } else {
        // The names with their NULs, and the list's last NUL.
        const size_t stored = std::min<size_t>(c.expectedCount + 1, c.size);
        EXPECT_EQ(std::string(buffer.data(), stored), std::string(c.expected, stored));
    }
    for (size_t i = c.size; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '\x7F') << "byte " << i << " written";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReader, ::testing::ValuesIn(ProfileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformTest, ProfileFileFoundThroughCaseInsensitivePath) {
    WriteHostFile(DriveC() / "Game" / "setup.ini", "[SETUP]\nGameTitle=T\n");
    char buffer[260];
    EXPECT_EQ(GetPrivateProfileBytes("SETUP", "GameTitle", "", buffer, sizeof buffer,
                                     "C:\\GAME\\SETUP.INI"),
              1u);
    EXPECT_STREQ(buffer, "T");
}

TEST_F(PlatformTest, ProfileOnUnmappedDriveGivesDefault) {
    char buffer[260];
    EXPECT_EQ(GetPrivateProfileBytes("S", "K", "x", buffer, sizeof buffer, "Q:\\A.INI"), 1u);
    EXPECT_STREQ(buffer, "x");
}

// The program reads the last error after an empty value: a file that is not
// there differs from one that cannot be read, and a read that found the file
// leaves the error as it was.
TEST_F(PlatformTest, ProfileReadLeavesItsReasonAsTheLastError) {
    WriteHostFile(DriveC() / "Game" / "SETUP.INI", "[SETUP]\nGameTitle=T\n");
    const struct {
        const char* path;
        DWORD before;
        DWORD after;
    } cases[] = {
        {"C:\\Game\\NONE.INI", ERROR_SUCCESS, ERROR_FILE_NOT_FOUND},
        {"C:\\Nothing\\SETUP.INI", ERROR_SUCCESS, ERROR_PATH_NOT_FOUND},
        {"C:\\Game\\SETUP.INI", ERROR_SUCCESS, ERROR_SUCCESS},
        {"C:\\Game\\SETUP.INI", ERROR_MORE_DATA, ERROR_MORE_DATA},
    };
    for (const auto& c : cases) {
        char buffer[260];
        SetLastError(c.before);
        EXPECT_EQ(GetPrivateProfileBytes("SETUP", "GameDir", "", buffer, sizeof buffer, c.path), 0u)
            << c.path;
        EXPECT_EQ(GetLastError(), c.after) << c.path;
    }
}

} // namespace
