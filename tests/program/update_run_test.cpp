// The update run and the wizard as a user meets them: free space, variant
// selection, OverwriteOnly, member writing and its failures, refused paths,
// and the buttons while the run is busy.
#include "tests/program/program_fixture.h"

#include "common/services.h"
#include "updater/wizard.h"

namespace fs = std::filesystem;

namespace program {
namespace {

// 600 is the requirement of 1000 minus the 400 bytes free.
const char* const ShortageText =
    "ディスク容量が足りません。\rC: ドライブに 600 バイトの空き容量が必要です";

// Press 1 finds the shortage. Back then returns to the confirm page, and the next check passes
// once space is freed.
TEST_F(ProgramTest, ShortageThenBackThenNextWithSpaceCompletes) {
    updateIniUpdate += "RequiredDiskSpace=1000\r\n";
    // Only 400 bytes are free on C:, below the requirement of 1000.
    machine.drives['C'].free = 400;
    presses = {Next, Next, Back, Next, Next};
    beforePress = [&](size_t index) {
        // The start page's Next changes nothing on disk.
        if (index == 1) {
            ExpectInstallUntouched();
        }
        if (index == 2) {
            ExpectInstallUntouched();
            // Frees 5 GiB before Back, so the next check passes.
            machine.drives['C'].free = 5ull << 30;
            EXPECT_EQ(WizardStep, 2);
        }
        if (index == 3) {
            EXPECT_EQ(WizardStep, 1); // Back stepped two back, then one on
        }
    };
    EXPECT_EQ(Run(), 1);
    // The shortage page enables Back and Abort only, and the cursor is not set.
    ExpectPageBefore(2, {ShortageText, true, false, true});
    EXPECT_EQ(pagesBeforePress[2].cursor, "");
    ExpectPageBefore(3, {ConfirmText, false, true, true});
    ExpectPageBefore(4, {DoneText, false, true, false, DoneCaption});
    ExpectBoxes({});
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
    ExpectReleased();
}

// Abort on the shortage page interrupts without writing.
TEST_F(ProgramTest, AbortOnTheShortagePageInterrupts) {
    updateIniUpdate += "RequiredDiskSpace=1000\r\n";
    machine.drives['C'].free = 400;
    presses = {Next, Next, Abort};
    EXPECT_EQ(Run(), 0);
    ExpectBoxes({{InterruptedText, Title, ErrorBox, false}});
    ExpectInstallUntouched();
    ExpectReleased();
}

// Free space that meets RequiredDiskSpace.
struct EnoughSpace {
    // Used as the test name.
    const char* name;
    // Appended to UPDATE.INI's update section.
    const char* requirement; // the RequiredDiskSpace line
    // Free bytes on C:.
    uint64_t free;
};

void PrintTo(const EnoughSpace& param, std::ostream* out) {
    *out << param.name;
}

// Every case must pass the space check.
class EnoughSpaceTest : public ProgramTest, public ::testing::WithParamInterface<EnoughSpace> {};

// The run must complete without a shortage page or box.
TEST_P(EnoughSpaceTest, RunWritesWithoutAShortage) {
    updateIniUpdate += GetParam().requirement;
    machine.drives['C'].free = GetParam().free;
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
}

// 1000 free meets 1000 exactly. -1 is read as 4294967295, and 0xFFFFFFFF bytes free equal it.
INSTANTIATE_TEST_SUITE_P(
    Update, EnoughSpaceTest,
    ::testing::Values(
        EnoughSpace{"FreeEqualToTheRequirement", "RequiredDiskSpace=1000\r\n", 1000},
        // The low 32 bits of the free count (100) are below the requirement.
        EnoughSpace{"FourGibAndMoreFree", "RequiredDiskSpace=1000\r\n", (1ull << 32) + 100},
        EnoughSpace{"NegativeTakenAsUnsigned", "RequiredDiskSpace=-1\r\n", 0xFFFFFFFFull}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads of UPDATE.INI in one run: RequiredDiskSpace, OverwriteOnly, then the
// lists. When the N-th cannot be read (the file held open by another
// program), the run stops before writing instead of taking a cut list.
class UnreadableUpdateIniTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

// Reads counted from the second press on. The failing read is owned by the wizard's box, which is
// followed by the interruption box.
TEST_P(UnreadableUpdateIniTest, StopsTheRunBeforeAnythingIsWritten) {
    updateIniUpdate += "RequiredDiskSpace=1000\r\n";
    presses = {Next, Next};
    int reads = 0;
    beforePress = [&](size_t index) {
        if (index == 1) {
            // Armed only before press 1, so the reads made at start-up are not counted.
            machine.failWhen = [&](const machine::Machine::Call& call) {
                return call.name == "GetPrivateProfileBytes" && call.subject == UpdateIniPath &&
                       ++reads == GetParam();
            };
        }
    };
    EXPECT_EQ(Run(), 0);
    ExpectBoxes({{"UPDATE.INI not found at UPDATE.FA2", Title, ErrorBox, true},
                 {InterruptedText, Title, ErrorBox, false}});
    ExpectInstallUntouched();
    // GAMECFG.INI keeps its installed content.
    EXPECT_EQ(ReadInstalled("GAMECFG.INI"), "[TEXT]\r\nSpeed=3\r\n");
    ExpectReleased();
}

// Each number is the read that fails, counted within the run.
INSTANTIATE_TEST_SUITE_P(Update, UnreadableUpdateIniTest, ::testing::Values(1, 2, 3, 5, 7),
                         [](const auto& info) { return "Read" + std::to_string(info.param); });

TEST_F(ProgramTest, NegativeRequirementAboveTheFreeSpaceIsAShortage) {
    // -1 stands for 4294967295 bytes; 4294967290 are free, so 5 are missing.
    updateIniUpdate += "RequiredDiskSpace=-1\r\n";
    // 4294967290 bytes are free.
    machine.drives['C'].free = 0xFFFFFFFAull;
    presses = {Next, Next, Abort};
    EXPECT_EQ(Run(), 0);
    // Shows the 5 missing bytes on the shortage page.
    ExpectPageBefore(2, {"ディスク容量が足りません。\rC: ドライブに 5 バイトの空き容量が必要です",
                         true, false, true});
    ExpectInstallUntouched();
}

// The installed variant is 1. Entries with prefix 2 or 0 are skipped, while entries with prefix 1
// or no prefix are written.
TEST_F(ProgramTest, VariantPrefixSelectsTheEntriesOfTheInstalledVariant) {
    WriteInstalled("DATA/README.TXT", "old");
    // The member is named without its folder. The DATA\README.TXT entry finds it by its last name
    // component.
    members.push_back({"README.TXT", {'n', 'e', 'w'}, MemberTime(20), true});
    // GameCfg.ini finds the installed GAMECFG.INI regardless of case.
    updateIniUpdate = "UpdateFile00=2,SCENE.PAK\r\n"
                      "UpdateFile01=1,DATA\\README.TXT\r\n"
                      "UpdateFile02=0,VOICE.PAK\r\n"
                      "UpdateFile03=GameCfg.ini\r\n";
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectWritten("DATA\\README.TXT", Member("README.TXT"));
    ExpectWritten("GAMECFG.INI", Member("GAMECFG.INI"));
    EXPECT_EQ(ReadInstalled("SCENE.PAK"), originalScene);
    // VOICE.PAK keeps its installed size, so its entry was skipped.
    EXPECT_NE(ReadInstalled("VOICE.PAK").size(), Member("VOICE.PAK").data.size());
    // The member landed only at the entry's path, not at the top of the install folder.
    EXPECT_FALSE(fs::exists(InstallHostPath("README.TXT")));
}

// Lists that select nothing for install variant 1.
struct EmptySelection {
    // Used as the test name.
    const char* name;
    // Becomes the whole update section.
    const char* update;
};

// gtest shows a parameter by its name, not as raw bytes.
void PrintTo(const EmptySelection& param, std::ostream* out) {
    *out << param.name;
}

class EmptySelectionTest : public ProgramTest,
                           public ::testing::WithParamInterface<EmptySelection> {};

// An empty selection shows its box as the run's first step and interrupts.
TEST_P(EmptySelectionTest, ShowsNoEntriesAndInterrupts) {
    updateIniUpdate = GetParam().update;
    presses = {Next, Next};
    EXPECT_EQ(Run(), 0);
    ExpectBoxes({{"No 'UpdateFileXX' and 'CopyFileXX'", Title, ErrorBox, true},
                 {InterruptedText, Title, ErrorBox, false}});
    // The dialog ended with -1.
    EXPECT_EQ(machine.endDialogCode, -1);
    // The cursor is left as the wait cursor.
    EXPECT_EQ(machine.dialog.cursor, "wait");
    EXPECT_EQ(WizardStep, 2); // the run's press counts although the dialog ended
    EXPECT_EQ(WizardBusy, 0u);
    ExpectInstallUntouched();
    ExpectReleased();
}

// A list starting at 01 yields nothing, and so does an empty value at 00, although a later entry
// names SCENE.PAK: both show the listing stopping at its first gap or empty value.
INSTANTIATE_TEST_SUITE_P(
    Update, EmptySelectionTest,
    ::testing::Values(EmptySelection{"NoLists", ""},
                      EmptySelection{"EveryEntryForAnotherVariant",
                                     "UpdateFile00=2,SCENE.PAK\r\nCopyFile00=0,1:MOVIE\r\n"},
                      EmptySelection{"ListBehindAGap", "UpdateFile01=SCENE.PAK\r\n"},
                      EmptySelection{"EmptyFirstValue",
                                     "UpdateFile00=\r\nUpdateFile01=SCENE.PAK\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With OverwriteOnly=1, NEW.DAT does not exist and is skipped. README.TXT exists only as a folder,
// so it is not written. SCENE.PAK is a file and is written, and no box appears.
TEST_F(ProgramTest, OverwriteOnlyWritesOnlyWhereAFileExists) {
    // A folder where the member's file would go.
    fs::create_directories(InstallHostPath("README.TXT"));
    members.push_back({"README.TXT", {'n'}, MemberTime(20), true});
    members.push_back({"NEW.DAT", {'n'}, MemberTime(21), true});
    updateIniUpdate = "OverwriteOnly=1\r\n"
                      "UpdateFile00=NEW.DAT\r\n"
                      "UpdateFile01=README.TXT\r\n"
                      "UpdateFile02=SCENE.PAK\r\n";
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
    EXPECT_FALSE(fs::exists(InstallHostPath("NEW.DAT")));
    EXPECT_TRUE(fs::is_directory(InstallHostPath("README.TXT")));
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
}

// An update entry that cannot be written: the boxes, and the entries before
// it stay written. Entries refused before anything is written:
// hostile_entry_test.cpp.
struct WriteFailure {
    // Used as the test name.
    const char* name;
    // Placed as UpdateFile01, between two entries that write.
    const char* entry;
    // The boxes, in order, before the final interruption box.
    std::vector<std::string> texts; // every box owned by the wizard
};

// gtest shows a parameter by its name, not as raw bytes.
void PrintTo(const WriteFailure& param, std::ostream* out) {
    *out << param.name;
}

class WriteFailureTest : public ProgramTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFailureTest, ShowsItsBoxesKeepsEarlierEntriesAndInterrupts) {
    // The destination exists as a folder, so the member OLD cannot be written there.
    fs::create_directories(InstallHostPath("OLD"));
    members.push_back({"OLD", {'x'}, MemberTime(20), true});
    members.push_back({"EVIL.TXT", {'x'}, MemberTime(21), true});
    // OverwriteOnly=0, so a destination that does not exist yet is still attempted.
    updateIniUpdate = std::string("OverwriteOnly=0\r\nUpdateFile00=SCENE.PAK\r\nUpdateFile01=") +
                      GetParam().entry + "\r\nUpdateFile02=VOICE.PAK\r\n";
    presses = {Next, Next};
    EXPECT_EQ(Run(), 0);
    std::vector<Box> boxes;
    for (const std::string& text : GetParam().texts) {
        boxes.push_back({text, Title, ErrorBox, true});
    }
    boxes.push_back({InterruptedText, Title, ErrorBox, false});
    ExpectBoxes(boxes);
    // SCENE.PAK, listed before the failure, stays written. VOICE.PAK, listed after it, is never
    // reached.
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
    EXPECT_NE(ReadInstalled("VOICE.PAK").size(), Member("VOICE.PAK").data.size());
    // Nothing lands outside the install folder.
    EXPECT_FALSE(fs::exists(drive.Root() / "EVIL.TXT"));
    EXPECT_FALSE(fs::exists(drive.Root() / "Games" / "EVIL.TXT"));
    ExpectReleased();
}

// A member missing from the package shows the reader's box and then the write failure. A folder at
// the destination and a folder that does not exist each show only the write failure.
INSTANTIATE_TEST_SUITE_P(
    Update, WriteFailureTest,
    ::testing::Values(WriteFailure{"MemberMissing",
                                   "MISSING.DAT",
                                   {"Can't Find File in Resource !!", WriteFailedText}},
                      WriteFailure{"DestinationIsAFolder", "OLD", {WriteFailedText}},
                      WriteFailure{"FolderDoesNotExist", "NODIR\\SCENE.PAK", {WriteFailedText}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, MemberNameIsNotSplitAtATrailByteThatLooksLikeABackslash) {
    // 表 is 0x95 0x5C, ソ is 0x83 0x5C.
    fs::create_directories(drive.Root() / "Games" / "Starlight" / fs::path(u8"ソフト"));
    members.push_back({"表.PAK", {'h', 'y', 'o'}, MemberTime(20), true});
    members.push_back({"ソ.DAT", {'s', 'o'}, MemberTime(21), true});
    // Both names contain trail bytes of 0x5C. The second entry also has a real separator, into the
    // folder created above.
    updateIniUpdate = "UpdateFile00=1,表.PAK\r\nUpdateFile01=ソフト\\ソ.DAT\r\n";
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
    ExpectWritten("表.PAK", Member("表.PAK"));
    ExpectWritten("ソフト\\ソ.DAT", Member("ソ.DAT"));
}

TEST_F(ProgramTest, ReadOnlyInstalledFileIsReplaced) {
    // Removes every write permission from the installed file.
    fs::permissions(InstallHostPath("SCENE.PAK"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    // The read-only file is still replaced.
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
}

// The percent sequences must not be taken as format directives. The info text and the caption show
// them as written.
TEST_F(ProgramTest, PercentInTheGameTitleIsShownLiterally) {
    std::string setup = ReadInstalled("SETUP.INI");
    setup.replace(setup.find("GameTitle=星空の約束"), std::string("GameTitle=星空の約束").size(),
                  "GameTitle=100%s%i");
    WriteInstalled("SETUP.INI", setup);
    presses = {Abort};
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(pagesBeforePress[0].controls.at(InfoText).text,
              "「100%s%i」のアップデートを開始します");
    EXPECT_EQ(pagesBeforePress[0].caption, "100%s%i アップデート 1.01");
}

TEST_F(ProgramTest, CommandsWithANotificationCodeChangeNothing) {
    // Each of the first three commands carries notification code 1 in the high word. The three are
    // ignored; the plain Next and Abort act.
    presses = {Next | (1u << 16), Abort | (1u << 16), Back | (1u << 16), Next, Abort};
    EXPECT_EQ(Run(), 0);
    // Pages before presses 1 and 3 are still the start page.
    ExpectPageBefore(1, {StartText, false, true, true});
    ExpectPageBefore(3, {StartText, false, true, true});
    // Only the plain Next reaches the confirm page, and the final Abort interrupts.
    ExpectPageBefore(4, {ConfirmText, false, true, true});
    ExpectBoxes({{InterruptedText, Title, ErrorBox, false}});
}

TEST_F(ProgramTest, BackOnTheStartPageOnlyEmptiesTheInfoText) {
    // Back is disabled there, but its command still counts: the text is
    // emptied first and the step before the start page has no action.
    presses = {Back, Next, Next, Abort};
    EXPECT_EQ(Run(), 0);
    // The info text stays empty until press 3. Reaching the confirm page takes one Next more than
    // from the start page.
    ExpectPageBefore(1, {"", false, true, true});
    ExpectPageBefore(2, {"", false, true, true});
    ExpectPageBefore(3, {ConfirmText, false, true, true});
    ExpectInstallUntouched();
}

TEST_F(ProgramTest, ButtonsAreInertWhileTheRunWaitsOnABox) {
    // SCENE.PAK is not in the package. Writing it fails, which raises the first box while the run
    // is busy.
    members.clear();
    updateIniUpdate = "UpdateFile00=SCENE.PAK\r\n";
    struct Seen {
        // The handler's answer to WM_SETCURSOR.
        INT_PTR cursorResult;
        std::string cursor;
        std::string info;
        bool ended;
        int32_t step;
    };
    std::vector<Seen> seen;
    machine.onMessageBox = [&](const machine::MessageBoxRecord&) {
        // Acts only during the first box, while the run waits on it.
        if (seen.empty()) {
            // Abort, Back and Next, sent while the run waits.
            machine.SendCommand(Abort);
            machine.SendCommand(Back);
            machine.SendCommand(Next);
            const INT_PTR cursorResult = machine.SendSetCursor();
            seen.push_back({cursorResult, machine.dialog.cursor,
                            machine.dialog.controls.at(InfoText).text,
                            machine.endDialogCode.has_value(), WizardStep});
        }
        return IDOK;
    };
    presses = {Next, Next};
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(seen.size(), 1u);
    // The handler answers 1, keeping the wait cursor.
    EXPECT_EQ(seen[0].cursorResult, 1);
    EXPECT_EQ(seen[0].cursor, "wait");
    // All three commands are ignored: the running text stays, the dialog has not ended, and the
    // step is still 1.
    EXPECT_EQ(seen[0].info, RunningText);
    EXPECT_FALSE(seen[0].ended);
    EXPECT_EQ(seen[0].step, 1);
    // Only the missing member's two boxes and the interruption appear, so none of the three
    // commands acted.
    ExpectBoxes({{"Can't Find File in Resource !!", Title, ErrorBox, true},
                 {WriteFailedText, Title, ErrorBox, true},
                 {InterruptedText, Title, ErrorBox, false}});
    EXPECT_EQ(machine.endDialogCode, -1);
}

// While no run is busy, the dialog does not handle WM_SETCURSOR.
TEST_F(ProgramTest, CursorIsLeftToThePlatformWhileIdle) {
    INT_PTR cursorResult = -1;
    presses = {Abort};
    beforePress = [&](size_t) { cursorResult = machine.SendSetCursor(); };
    EXPECT_EQ(Run(), 0);
    // The handler returns 0, leaving the cursor to the platform, and no cursor was set.
    EXPECT_EQ(cursorResult, 0);
    EXPECT_EQ(pagesBeforePress[0].cursor, "");
}

} // namespace
} // namespace program
