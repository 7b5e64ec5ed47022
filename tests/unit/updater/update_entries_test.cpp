// The run's check before it writes, as data: every selected entry's refusal
// (CheckSelectedEntries) and the first one (FindRefusedEntry), which the
// run, fa2 plan and fa2 lint all take.
#include "updater/update_entries.h"

#include "tests/support/scratch_drive.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// keyNumber is the digits of the INI key, so 01 for UpdateFile01; slot counts only the entries
// selected for this variant, which is why the two can differ.
struct Refused {
    EntryList list;
    int32_t keyNumber;
    int32_t slot;
    EntryRefusal reason;
};

// The lengths of the two refusal vectors are also the expected list counts, and first stays empty
// when every entry is accepted.
struct EntryCheckCase {
    const char* name;
    std::string update; // the [UPDATE] section's lines
    std::vector<EntryRefusal> updateRefusals;
    std::vector<EntryRefusal> copyRefusals;
    std::optional<Refused> first;
    const char* installFolder = "C:\\Games\\Starlight";
    int32_t variant = 1;
};

void PrintTo(const EntryCheckCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case gets a fresh ScratchDrive, so the UPDATE.INI one case writes is never read by the
// next.
class EntryCheckTest : public testing::TestWithParam<EntryCheckCase> {
  protected:
    ScratchDrive drive;
};

// The INI path and the install record are set before the two selections, which read them.
// CheckSelectedEntries then fills one refusal per selected slot, and FindRefusedEntry returns 1
// when all are accepted, or 0 with the record filled.
TEST_P(EntryCheckTest, JudgesEveryEntryAndNamesTheFirstRefused) {
    const EntryCheckCase& c = GetParam();
    drive.Write("UPDATE.INI", "[UPDATE]\r\n" + c.update);
    lstrcpyA(UpdateIniPath, "C:\\UPDATE.INI");
    MissingKeyQuiet = 1;
    InstallRecord.InstMode = c.variant;
    lstrcpyA(InstallRecord.InstPath, c.installFolder);
    SelectUpdateEntries();
    SelectCopyEntries();

    EntryCheckRecord check;
    CheckSelectedEntries(&check);
    // Asserting the counts first keeps the loops below from indexing past the expected vectors.
    ASSERT_EQ(UpdateList.Count, static_cast<int32_t>(c.updateRefusals.size()));
    ASSERT_EQ(CopyList.Count, static_cast<int32_t>(c.copyRefusals.size()));
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        EXPECT_EQ(check.Update[slot], c.updateRefusals[static_cast<size_t>(slot)])
            << "update slot " << slot;
    }
    for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
        EXPECT_EQ(check.Copy[slot], c.copyRefusals[static_cast<size_t>(slot)])
            << "copy slot " << slot;
    }

    RefusedEntryRecord refused{};
    const int accepted = FindRefusedEntry(&refused);
    EXPECT_EQ(accepted, c.first ? 0 : 1);
    if (c.first) {
        EXPECT_EQ(refused.List, c.first->list);
        EXPECT_EQ(refused.KeyNumber, c.first->keyNumber);
        EXPECT_EQ(refused.Slot, c.first->slot);
        EXPECT_EQ(refused.Reason, c.first->reason);
    }
}

// Every refusal has its words, and acceptance has none.
TEST(EntryRefusalText, NamesEveryRefusal) {
    // The loop covers every value from EntryRooted through EntryNoDiscBefore, which relies on the
    // refusals being numbered consecutively with no gaps.
    EXPECT_STREQ(EntryRefusalText(EntryAccepted), "");
    for (int reason = EntryRooted; reason <= EntryNoDiscBefore; ++reason) {
        EXPECT_STRNE(EntryRefusalText(static_cast<EntryRefusal>(reason)), "") << reason;
    }
}

const std::string Long256(256, 'X');

// A copy entry without a disc prefix takes disc 0 and is refused unless an earlier selected entry
// named a disc; "0:" names none either. In the last case the source is checked against a drive
// root: "X" + "\" + 256 bytes = 258 fits in the 260-byte buffer, but "A:\" + 256 = 259 does not.
// The 250-byte update entry is refused because 18 + 1 + 250 bytes exceeds the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryCheckTest,
    testing::Values(
        EntryCheckCase{"AllAccepted",
                       "UpdateFile00=A.DAT\r\nUpdateFile01=DATA\\B.DAT\r\nCopyFile00=1:MOVIE\r\n"
                       "CopyFile01=EXTRA.TXT\r\n",
                       {EntryAccepted, EntryAccepted},
                       {EntryAccepted, EntryAccepted},
                       std::nullopt},
        EntryCheckCase{"EveryPathRefusal",
                       "UpdateFile00=\\X.DAT\r\nUpdateFile01=C:X.DAT\r\nUpdateFile02=..\\X.DAT\r\n"
                       "UpdateFile03=X.DAT:S\r\nUpdateFile04=A\\\\X.DAT\r\nUpdateFile05=CON\r\n"
                       "UpdateFile06=X.DAT.\r\nUpdateFile07=X?.DAT\r\nUpdateFile08=" +
                           std::string(250, 'X') + "\r\nUpdateFile09=A.DAT\r\n",
                       {EntryRooted, EntryDrive, EntryClimbsOut, EntryStream, EntryEmptyComponent,
                        EntryDeviceName, EntryTrailingDotOrBlank, EntryBadCharacter, EntryTooLong,
                        EntryAccepted},
                       {},
                       Refused{UpdateFileList, 0, 0, EntryRooted}},
        // The first refused entry is the first update entry refused, before
        // any copy entry, whatever their numbers.
        EntryCheckCase{"UpdateEntriesComeFirst",
                       "UpdateFile00=A.DAT\r\nUpdateFile01=..\\X.DAT\r\nCopyFile00=x:MOVIE\r\n",
                       {EntryAccepted, EntryClimbsOut},
                       {EntryDiscNotDigit},
                       Refused{UpdateFileList, 1, 1, EntryClimbsOut}},
        // An entry for another variant keeps its number: the refused entry
        // is key 01 in slot 0.
        EntryCheckCase{"KeyNumberAfterAPassedOverEntry",
                       "UpdateFile00=2,A.DAT\r\nUpdateFile01=1,..\\X.DAT\r\n",
                       {EntryClimbsOut},
                       {},
                       Refused{UpdateFileList, 1, 0, EntryClimbsOut}},
        EntryCheckCase{"DiscPrefixNotADigit",
                       "UpdateFile00=A.DAT\r\nCopyFile00=1:MOVIE\r\nCopyFile01=x:BONUS\r\n",
                       {EntryAccepted},
                       {EntryAccepted, EntryDiscNotDigit},
                       Refused{CopyFileList, 1, 1, EntryDiscNotDigit}},
        EntryCheckCase{"FirstCopyEntryWithoutADisc",
                       "CopyFile00=MOVIE\r\nCopyFile01=1:BONUS\r\nCopyFile02=EXTRA.TXT\r\n",
                       {},
                       {EntryNoDiscBefore, EntryAccepted, EntryAccepted},
                       Refused{CopyFileList, 0, 0, EntryNoDiscBefore}},
        EntryCheckCase{"DiscZeroSearchesNoDisc",
                       "CopyFile00=0:MOVIE\r\nCopyFile01=1:BONUS\r\n",
                       {},
                       {EntryNoDiscBefore, EntryAccepted},
                       Refused{CopyFileList, 0, 0, EntryNoDiscBefore}},
        // The disc entry of another variant searches nothing in this run.
        EntryCheckCase{"DiscOfAnotherVariantSearchesNothing",
                       "CopyFile00=2,1:MOVIE\r\nCopyFile01=EXTRA.TXT\r\n",
                       {},
                       {EntryNoDiscBefore},
                       Refused{CopyFileList, 1, 0, EntryNoDiscBefore}},
        // A one-letter install folder leaves a path room that a disc's drive
        // root ("A:\") does not.
        EntryCheckCase{"SourceTooLongForADiscDrive",
                       "CopyFile00=1:" + std::string(256, 'X') + "\r\n",
                       {},
                       {EntrySourceTooLong},
                       Refused{CopyFileList, 0, 0, EntrySourceTooLong},
                       "X"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
