/*
 * Tests the shared updater services against the simulated machine. AppendPathComponent joins path
 * parts into a PathBuffer with one separator and a double NUL, handles two-byte characters, and
 * turns a join that would overflow into UnjoinablePath. QueryDiskSpace caches the extended
 * disk-space entry point and falls back to the cluster-based call when that entry point is missing
 * or fails. ShellCopy's result and flags, ShowUpdateError's caption and owner, and the dialog
 * helpers are checked through what the machine records.
 */
#include "common/services.h"

#include "tests/support/scratch_drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Shorthand for the simulated machine that records boxes, drives, library loads, shell copies and
// dialog controls.
machine::Machine& M() {
    return machine::TheMachine();
}

// ---- AppendPathComponent --------------------------------------------------------

struct JoinCase {
    const char* name;
    std::string path;
    std::string component;
    std::string expected;
};

// One join case: the starting path, the component to add and the single string expected.
class AppendPathComponentTest : public testing::TestWithParam<JoinCase> {};

TEST_P(AppendPathComponentTest, JoinsWithOneSeparatorAndEndsInTwoNuls) {
    const JoinCase& c = GetParam();
    PathBuffer path;
    // Filling with 'Q' first makes a missing terminator or a missing second NUL show up as stray
    // letters.
    std::memset(path, 'Q', sizeof path);
    std::memcpy(path, c.path.c_str(), c.path.size() + 1);
    AppendPathComponent(path, c.component.c_str());
    EXPECT_EQ(std::string(path), c.expected);
    // The byte after the first terminator must also be NUL, giving a double-NUL ending.
    EXPECT_EQ(path[c.expected.size() + 1], '\0') << "second NUL";
}

// A separator is added only when the path is not empty and does not already end in one, and a bare
// drive also gets one. A separator at the start of the component is kept, and an empty component
// still adds the separator. The last character is judged as a whole character, so a two-byte
// character whose trail byte matches the separator byte still gets a separator.
const JoinCase JoinCases[] = {
    {"EmptyPath", "", "UPDATE.INI", "UPDATE.INI"},
    {"Backslash", "C:\\GAME\\", "SETUP.INI", "C:\\GAME\\SETUP.INI"},
    {"ForwardSlash", "C:/GAME/", "SETUP.INI", "C:/GAME/SETUP.INI"},
    {"Letter", "C:\\GAME", "SETUP.INI", "C:\\GAME\\SETUP.INI"},
    {"BareDrive", "C:", "SETUP.INI", "C:\\SETUP.INI"},
    {"RelativeName", "C:\\GAME", "DATA\\X.PAK", "C:\\GAME\\DATA\\X.PAK"},
    {"NameWithSeparatorKeepsIt", "C:\\GAME", "\\X", "C:\\GAME\\\\X"},
    // 表 is 0x95 0x5C: its trail byte is no separator.
    {"TrailByte5C", "C:\\ゲーム表", "SETUP.INI", "C:\\ゲーム表\\SETUP.INI"},
    {"TrailByte5CThenSeparator", "C:\\ゲーム表\\", "SETUP.INI", "C:\\ゲーム表\\SETUP.INI"},
    {"SoAsLastCharacter", "C:\\ソ", "X", "C:\\ソ\\X"},
    {"EmptyName", "C:\\GAME", "", "C:\\GAME\\"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AppendPathComponentTest, testing::ValuesIn(JoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 16 guard bytes right after the buffer detect any write past its end.
struct GuardedPath {
    PathBuffer path;
    char after[16];
};

TEST(AppendPathComponent, JoinThatJustFitsIsMade) {
    GuardedPath buffer;
    std::memset(&buffer, 'G', sizeof buffer);
    std::string folder = "C:\\" + std::string(200, 'd');
    // The name leaves room for one separator and two NULs: 203 + 1 + name = PathBufferSize - 2, so
    // the second NUL lands on the last byte.
    std::string name(PathBufferSize - 2 - 1 - static_cast<int>(folder.size()), 'n');
    std::memcpy(buffer.path, folder.c_str(), folder.size() + 1);
    AppendPathComponent(buffer.path, name.c_str());
    EXPECT_EQ(std::string(buffer.path), folder + "\\" + name);
    EXPECT_EQ(buffer.path[PathBufferSize - 1], '\0');
    EXPECT_EQ(std::string(buffer.after, 16), std::string(16, 'G'));
}

TEST(AppendPathComponent, JoinThatDoesNotFitNamesNoFile) {
    ScratchDrive drive;
    GuardedPath buffer;
    std::memset(&buffer, 'G', sizeof buffer);
    std::string folder = "C:\\" + std::string(200, 'd');
    // This name is one byte longer than the one that just fits, so the join would need
    // PathBufferSize + 1 bytes.
    std::string name(PathBufferSize - 2 - static_cast<int>(folder.size()), 'n');
    std::memcpy(buffer.path, folder.c_str(), folder.size() + 1);

    AppendPathComponent(buffer.path, name.c_str());
    // The overflowing join is replaced by UnjoinablePath, which keeps the double NUL and leaves
    // the guard bytes untouched.
    EXPECT_STREQ(buffer.path, UnjoinablePath);
    EXPECT_EQ(buffer.path[std::strlen(UnjoinablePath) + 1], '\0');
    EXPECT_EQ(std::string(buffer.after, 16), std::string(16, 'G'));
    EXPECT_EQ(GetFileAttributesA(buffer.path), INVALID_FILE_ATTRIBUTES);

    // Joining onto UnjoinablePath still names nothing, so the path can be neither found nor
    // created.
    AppendPathComponent(buffer.path, "n");
    EXPECT_EQ(GetFileAttributesA(buffer.path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CreateFileA(buffer.path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
}

// ---- ShowUpdateError ------------------------------------------------------------

TEST(ShowUpdateError, CaptionIsTheWindowTitleAndOwnerTheWizard) {
    ScratchDrive drive;
    // Before a window title is set, the caption is UPDATE and the box has no owner.
    ShowUpdateError("before");
    std::strcpy(WindowTitle, "ゲーム アップデート 1.1");
    HWND wizard = reinterpret_cast<HWND>(0x4321);
    WizardWindow = wizard;
    // While WizardWindow is set, boxes are owned by it and carry WindowTitle as the caption.
    ShowUpdateError("during 100%s");
    WizardWindow = nullptr;
    ShowUpdateError("after");

    ASSERT_EQ(M().boxes.size(), 3u);
    EXPECT_EQ(M().boxes[0].caption, "UPDATE");
    EXPECT_EQ(M().boxes[0].owner, nullptr);
    EXPECT_EQ(M().boxes[1].caption, "ゲーム アップデート 1.1");
    EXPECT_EQ(M().boxes[1].owner, wizard);
    EXPECT_EQ(M().boxes[1].text, "during 100%s") << "the text is not a format";
    EXPECT_EQ(M().boxes[2].owner, nullptr);
    for (const auto& box : M().boxes) {
        EXPECT_EQ(box.style, MB_ICONERROR);
    }
}

// ---- QueryDiskSpace -------------------------------------------------------------

constexpr ULONGLONG Sentinel = 0x5A5A5A5A5A5A5A5Aull;

// Each output starts as Sentinel so a figure that is never written can be told apart.
class QueryDiskSpaceTest : public testing::Test {
  protected:
    ScratchDrive drive;
    ULONGLONG freeToCaller = Sentinel, totalBytes = Sentinel, totalFree = Sentinel;

    // Only the free space is set; the total comes from the simulated drive.
    void SetFree(ULONGLONG bytes) { M().drives['C'].free = bytes; }

    // The figures the older call gives for C:, as cluster products.
    void ExpectClusterFigures() {
        // The older call fills four DWORD figures; the expected sizes are built from their
        // products.
        DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
        ASSERT_TRUE(GetDiskFreeSpaceA("C:", &sectors, &bytes, &freeClusters, &totalClusters));
        // The cluster size is taken as the 32-bit product before widening, as the code under test
        // is expected to compute it.
        ULONGLONG cluster = DWORD{sectors * bytes};
        EXPECT_EQ(freeToCaller, freeClusters * cluster);
        EXPECT_EQ(totalBytes, totalClusters * cluster);
    }
};

// Five GiB of free space does not fit in 32 bits, so the exact figure proves the extended call was
// used.
TEST_F(QueryDiskSpaceTest, ExtendedCallGivesFiguresBeyondFourGiB) {
    SetFree(5ull << 30);
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, &totalFree), 0);
    EXPECT_EQ(freeToCaller, 5ull << 30);
    EXPECT_EQ(totalBytes, M().drives['C'].total);
    EXPECT_NE(totalFree, Sentinel);
    // The library is loaded once to look up the entry point and freed once; the entry point itself
    // stays cached.
    EXPECT_EQ(M().loadLibraryCalls, 1);
    EXPECT_EQ(M().freeLibraryCalls, 1);
    EXPECT_NE(DiskFreeSpaceExEntry, nullptr);
}

// With the entry point cached, the second call loads and frees nothing more.
TEST_F(QueryDiskSpaceTest, SecondCallNeitherLoadsNorFrees) {
    SetFree(1 << 20);
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, nullptr), 0);
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, nullptr), 0);
    EXPECT_EQ(freeToCaller, 1u << 20);
    EXPECT_EQ(M().loadLibraryCalls, 1);
    EXPECT_EQ(M().freeLibraryCalls, 1);
}

// Without the entry point the cluster figures are used, and the null entry makes the next call
// look it up again.
TEST_F(QueryDiskSpaceTest, MissingEntryPointFallsBackAndIsLookedUpAgain) {
    SetFree(3ull << 20);
    M().diskFreeSpaceExPresent = false;
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, &totalFree), 0);
    ExpectClusterFigures();
    // In the fallback the total free figure is the same as the free space available to the caller.
    EXPECT_EQ(totalFree, freeToCaller);
    EXPECT_EQ(DiskFreeSpaceExEntry, nullptr);

    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, nullptr), 0);
    EXPECT_EQ(M().loadLibraryCalls, 2);
    EXPECT_EQ(M().freeLibraryCalls, 2);
}

// A found entry point that fails its call still leads to the cluster figures, but stays cached.
TEST_F(QueryDiskSpaceTest, FailingExtendedCallFallsBack) {
    SetFree(3ull << 20);
    M().diskFreeSpaceExFails = true;
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, &totalFree), 0);
    ExpectClusterFigures();
    EXPECT_EQ(totalFree, freeToCaller);
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, nullptr), 0);
    EXPECT_EQ(M().loadLibraryCalls, 1) << "the entry point was found and stays cached";
}

// A null third output is simply skipped by the fallback.
TEST_F(QueryDiskSpaceTest, FallbackWithoutTotalFreeWritesOnlyTwoFigures) {
    M().diskFreeSpaceExPresent = false;
    ASSERT_NE(QueryDiskSpace("C:", &freeToCaller, &totalBytes, nullptr), 0);
    ExpectClusterFigures();
    EXPECT_EQ(totalFree, Sentinel);
}

// Both the extended path and the fallback are run for a missing drive letter and for a share.
TEST_F(QueryDiskSpaceTest, UnknownDriveFailsAndWritesNothing) {
    for (bool present : {true, false}) {
        M().diskFreeSpaceExPresent = present;
        // Clearing the cache makes each round look the entry point up again under its own setting.
        DiskFreeSpaceExEntry = nullptr;
        EXPECT_EQ(QueryDiskSpace("Q:", &freeToCaller, &totalBytes, &totalFree), 0);
        EXPECT_EQ(QueryDiskSpace("\\\\server\\share", &freeToCaller, &totalBytes, &totalFree), 0);
        EXPECT_EQ(freeToCaller, Sentinel);
        EXPECT_EQ(totalBytes, Sentinel);
        EXPECT_EQ(totalFree, Sentinel);
    }
}

// ---- ShellCopy --------------------------------------------------------------------

struct ShellCopyCase {
    const char* name;
    int quietErrors;
    int shellResult;
    bool aborted;
    int expected;
    FILEOP_FLAGS flags;
};

// Each case sets quietErrors, the simulated shell result and abort flag, and gives the result and
// operation flags expected.
class ShellCopyTest : public testing::TestWithParam<ShellCopyCase> {
  protected:
    ScratchDrive drive{'C'};
};

TEST_P(ShellCopyTest, ResultFlagsAndDestinationAttributes) {
    const ShellCopyCase& c = GetParam();
    // E: is a CD-ROM mapped onto the scratch folder, and the source file on it is read-only.
    M().MapDrive('E', drive.Root() / "disc", DRIVE_CDROM);
    drive.Write("disc/DATA.PAK", "new");
    std::filesystem::permissions(drive.Root() / "disc/DATA.PAK",
                                 std::filesystem::perms::owner_read);
    std::filesystem::create_directories(drive.Root() / "game");
    // A failing or aborted copy must leave an existing read-only destination as it was.
    if (c.expected != ShellCopyDone) {
        drive.Write("game/DATA.PAK", "old");
        std::filesystem::permissions(drive.Root() / "game/DATA.PAK",
                                     std::filesystem::perms::owner_read);
    }
    M().shellCopyResult = c.shellResult;
    M().shellCopyAborted = c.aborted;
    HWND owner = reinterpret_cast<HWND>(0x77);

    // Both paths are built with AppendPathComponent so they carry the double-NUL ending the shell
    // operation lists need.
    PathBuffer source = "E:";
    AppendPathComponent(source, "DATA.PAK");
    PathBuffer destination = "C:\\game";
    AppendPathComponent(destination, "DATA.PAK");
    EXPECT_EQ(ShellCopy(owner, source, destination, c.quietErrors), c.expected);

    ASSERT_EQ(M().shellCopies.size(), 1u);
    EXPECT_EQ(M().shellCopies[0].owner, owner);
    EXPECT_EQ(M().shellCopies[0].flags, c.flags);
    EXPECT_EQ(M().shellCopies[0].from, std::vector<std::string>{"E:\\DATA.PAK"});
    EXPECT_EQ(M().shellCopies[0].to, std::vector<std::string>{"C:\\game\\DATA.PAK"});
    // A successful copy clears the read-only attribute inherited from the disc.
    DWORD attributes = GetFileAttributesA(destination);
    if (c.expected == ShellCopyDone) {
        EXPECT_EQ(drive.Read("game/DATA.PAK"), "new");
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u) << "a writable copy";
    } else {
        EXPECT_EQ(drive.Read("game/DATA.PAK"), "old");
        EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u) << "attributes left alone";
    }
}

// Quiet errors change the flags from 0x0210 to 0x0610, and any nonzero shell result fails. An
// abort gives ShellCopyAborted even when the result is also nonzero.
const ShellCopyCase ShellCopyCases[] = {
    {"Copied", 0, 0, false, ShellCopyDone, 0x0210},
    {"CopiedQuietly", 1, 0, false, ShellCopyDone, 0x0610},
    {"Failed", 0, 0x75, false, ShellCopyFailed, 0x0210},
    {"FailedQuietly", 1, 0x75, false, ShellCopyFailed, 0x0610},
    {"Aborted", 0, 0, true, ShellCopyAborted, 0x0210},
    {"AbortedAndFailed", 1, 0x4C7, true, ShellCopyAborted, 0x0610},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShellCopyTest, testing::ValuesIn(ShellCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Dialog services ------------------------------------------------------------

// Runs the services inside a dialog the way the wizard does, on its
// initialisation message.
void (*DialogAction)(HWND) = nullptr;

// The dialog runs the action on its initialisation message and ends at once with 0.
INT_PTR CALLBACK ServiceDialog(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        DialogAction(dialog);
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// Template 101 holds the four controls used by the services, all enabled and empty, so the
// services have real controls to act on.
void RunDialog(void (*action)(HWND)) {
    machine::DialogTemplate dialog;
    for (int id : {NextButton, AbortButton, BackButton, InfoText}) {
        dialog.controls[id] = machine::Control{"", true};
    }
    M().dialogTemplates[101] = dialog;
    DialogAction = action;
    // The 0 returned is the value passed to EndDialog, which shows that the dialog ran to the end.
    ASSERT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(101), nullptr, ServiceDialog, 0), 0);
}

TEST(SetInfoText, FormatsOnceIntoControl1001) {
    ScratchDrive drive;
    // The format is applied once: the "100%s" argument is inserted as text and not formatted
    // again, and %02i gives 07.
    RunDialog([](HWND dialog) { SetInfoText(dialog, "%s をコピーしています (%02i)", "100%s", 7); });
    EXPECT_EQ(M().dialog.controls[InfoText].text, "100%s をコピーしています (07)");
}

TEST(SetInfoText, TextIsLimitedTo1023Characters) {
    ScratchDrive drive;
    RunDialog([](HWND dialog) {
        std::string longText(2000, 'x');
        SetInfoText(dialog, "%s", longText.c_str());
    });
    // A 2000-character text is cut to TextBufferSize - 1 characters.
    EXPECT_EQ(M().dialog.controls[InfoText].text, std::string(TextBufferSize - 1, 'x'));
}

TEST(EnableControl, DisablesAndEnables) {
    ScratchDrive drive;
    RunDialog([](HWND dialog) {
        EnableControl(dialog, BackButton, 0);
        EnableControl(dialog, NextButton, 0);
        // Any nonzero value enables the control; zero disables it.
        EnableControl(dialog, NextButton, 5);
    });
    EXPECT_FALSE(M().dialog.controls[BackButton].enabled);
    EXPECT_TRUE(M().dialog.controls[NextButton].enabled);
}

} // namespace
