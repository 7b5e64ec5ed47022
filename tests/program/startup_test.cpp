// Start-up as a user meets it: the whole happy path, every way out before
// the wizard, the running game, the hand-over to an open copy.
#include "tests/program/program_fixture.h"

#include "archive/crc32.h"
#include "archive/package.h"
#include "common/services.h"
#include "updater/wizard.h"

namespace fs = std::filesystem;

namespace program {
namespace {

// The whole happy path: three Next presses lead from the start page through the confirm page to
// the done page, and the third press ends the dialog. A completed update exits with 1, where every
// way out in this file exits with 0.
TEST_F(ProgramTest, CompletedUpdateWritesEveryMemberAndExitsWithOne) {
    presses = {Next, Next, Next};
    ASSERT_EQ(Run(), 1);

    // A page is written as info text, then whether Back, Next and Abort are enabled. Back stays
    // disabled on every page of this path, and the done page disables Abort and captions Next with
    // DoneCaption.
    ExpectPageBefore(0, {StartText, false, true, true});
    ExpectPageBefore(1, {ConfirmText, false, true, true});
    ExpectPageBefore(2, {DoneText, false, true, false, DoneCaption});
    // On the done page the focus is on Next and the cursor is the arrow, so one press finishes the
    // update.
    EXPECT_EQ(pagesBeforePress[2].focus, NextButton);
    EXPECT_EQ(pagesBeforePress[2].cursor, "arrow");
    // EndDialog received 0, and the dialog did not stall after ending.
    EXPECT_EQ(machine.endDialogCode, 0);
    EXPECT_FALSE(machine.dialogStalled);
    // The step moves on after the press that ended the dialog, too.
    EXPECT_EQ(WizardStep, 3);
    // No run is still marked busy once the dialog has ended.
    EXPECT_EQ(WizardBusy, 0u);
    ExpectBoxes({});

    // Each of the four members lands with its bytes and time. The count stays four, so every write
    // replaced an installed file instead of adding an entry.
    ExpectWritten("SETUP.INI", Member("SETUP.INI"));
    ExpectWritten("GAMECFG.INI", Member("GAMECFG.INI"));
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
    ExpectWritten("VOICE.PAK", Member("VOICE.PAK"));
    EXPECT_EQ(InstalledCount(), 4u);
    // COM is initialized exactly once over the whole program.
    EXPECT_EQ(machine.coInitializeCalls, 1);
    // The global wizard handle is cleared once the dialog is gone.
    EXPECT_EQ(WizardWindow, nullptr);
    ExpectReleased();
}

// UPDATE.INI's setup section is replaced whole and has no InstallVersion line. The title is then
// the game title and " アップデート " with nothing after it, so the blank before the missing version
// stays. The Abort box takes the same title as its caption.
TEST_F(ProgramTest, WindowTitleEndsInABlankWithoutInstallVersion) {
    updateIniSetup = "CompanyName=Hoshizora Soft\r\nGameTitle=星空の約束\r\n"
                     "GameClass=HOSHIZORA_MAIN\r\nGameDir=STARLIGHT\r\n";
    presses = {Abort};
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(std::string(WindowTitle), "星空の約束 アップデート ");
    ExpectBoxes({{InterruptedText, "星空の約束 アップデート ", ErrorBox, false}});
}

// One way out before or around the wizard: what the test changes, and the
// boxes the user sees before the program ends with 0.
struct WayOut {
    // Used as the test name suffix and by PrintTo.
    const char* name;
    // Runs before Run to break exactly one condition the program needs, on the fixture, on the
    // machine, or on both.
    std::function<void(ProgramTest&, machine::Machine&)> arrange;
    // Boxes in the order they must appear; an empty list means the program ends without showing
    // any.
    std::vector<Box> boxes;
};

// gtest shows a parameter by its name, not as raw bytes.
void PrintTo(const WayOut& param, std::ostream* out) {
    *out << param.name;
}

// Each WaysOut entry runs once through the same checks.
class WayOutTest : public ProgramTest, public ::testing::WithParamInterface<WayOut> {};

// "UPDATE" 103 as fa2 build writes it: the CRC-32 of the package, little-endian.
std::vector<uint8_t> IntegrityRecord(const std::vector<uint8_t>& package) {
    // The CRC covers the whole package and is stored lowest byte first. For example, 0x11223344
    // gives {0x44, 0x33, 0x22, 0x11}.
    const DWORD crc = Crc32(package.data(), static_cast<DWORD>(package.size()));
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
            static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
}

// Replaces only the first occurrence. `from` must occur in `text`: otherwise find returns npos and
// replace throws std::out_of_range.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
}

// Every entry ends the program with 0 before or around the wizard. The boxes before the wizard
// exists are not owned by it.
const std::vector<WayOut> WaysOut = {
    {"NoPackageResource",
     [](ProgramTest& t, machine::Machine& m) {
         // Without buildPackage, Run embeds nothing, and the reset leaves the machine with no
         // UPDATE resource at all.
         t.buildPackage = false;
         m.updateResource.reset();
     },
     {{"UPDATE.FA2 not found", "UPDATE", ErrorBox, false}}},
    {"PackageChangedSinceItsIntegrityRecord",
     [](ProgramTest& t, machine::Machine& m) {
         // The record is taken from the intact package, and only afterwards is the last byte
         // flipped. The stored CRC then no longer matches, and the package is refused as damaged.
         t.buildPackage = false;
         m.updateResource = t.BuildPackage();
         m.integrityResource = IntegrityRecord(*m.updateResource);
         m.updateResource->back() ^= 0x01;
     },
     {{"UPDATE.FA2 is damaged", "UPDATE", ErrorBox, false}}},
    {"IntegrityRecordOfTheWrongSize",
     [](ProgramTest& t, machine::Machine& m) {
         // The record matches the package but keeps only three of its four bytes. A wrong size
         // counts as damaged, like a wrong CRC.
         t.buildPackage = false;
         m.updateResource = t.BuildPackage();
         m.integrityResource = IntegrityRecord(*m.updateResource);
         m.integrityResource->pop_back();
     },
     {{"UPDATE.FA2 is damaged", "UPDATE", ErrorBox, false}}},
    {"UnreadablePackage",
     [](ProgramTest& t, machine::Machine& m) {
         // A resource that the package reader cannot read is refused with its own message, not as
         // missing or damaged.
         t.buildPackage = false;
         m.updateResource =
             std::vector<uint8_t>{'F', 'A', '2', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
     },
     {{"RESOURCE READ ERROR", "UPDATE", ErrorBox, false}}},
    {"PackageWithoutUpdateIni",
     [](ProgramTest& t, machine::Machine& m) {
         t.buildPackage = false;
         // A readable package that lacks UPDATE.INI. The failed lookup shows two boxes: the
         // resource reader's first, then the program's.
         m.updateResource = WritePackage({{"README.TXT", {'x'}, MemberTime(0), true}}, false);
     },
     {{"Can't Find File in Resource !!", "UPDATE", ErrorBox, false},
      {"UPDATE.INI not found at UPDATE.FA2", "UPDATE", ErrorBox, false}}},
    {"NoTemporaryFolder",
     [](ProgramTest&, machine::Machine& m) { m.tempPath.clear(); },
     {{"UPDATE.INI not found at UPDATE.FA2", "UPDATE", ErrorBox, false}}},
    {"UpdateIniWithoutGameClass",
     [](ProgramTest& t, machine::Machine&) {
         // With GameClass gone, the check of UPDATE.INI reports under the INSTCMMN caption instead
         // of UPDATE.
         Replace(t.updateIniSetup, "GameClass=HOSHIZORA_MAIN\r\n", "");
     },
     {{"SETUP : GameClass キーが存在しません", "INSTCMMN", ErrorBox, false}}},
    {"UpdateIniWithEmptyCompanyName",
     [](ProgramTest& t, machine::Machine&) {
         // An empty value is reported exactly as a missing key.
         Replace(t.updateIniSetup, "CompanyName=Hoshizora Soft", "CompanyName=");
     },
     {{"SETUP : CompanyName キーが存在しません", "INSTCMMN", ErrorBox, false}}},
    {"NoRegistryKeyNamesTheUpdatesTitle",
     [](ProgramTest& t, machine::Machine& m) {
         // With an empty registry, the message names the title taken from UPDATE.INI, here the
         // changed one.
         Replace(t.updateIniSetup, "GameTitle=星空の約束", "GameTitle=星空の約束 体験版");
         m.registry.clear();
     },
     {{"「星空の約束 体験版」がインストールされていません", "UPDATE", ErrorBox, false}}},
    {"InstPathWithoutInstMode",
     [](ProgramTest&, machine::Machine& m) {
         // InstPath alone is not enough: without InstMode the game counts as not installed.
         m.registry.clear();
         m.SetRegistryString(RegistryKey, "InstPath", InstallFolder);
     },
     {{"「星空の約束」がインストールされていません", "UPDATE", ErrorBox, false}}},
    {"InstPathLongerThanItsBuffer",
     [](ProgramTest&, machine::Machine& m) {
         // "C:\" and 300 letters make 303 characters, more than the program reads the path into,
         // so the game counts as not installed.
         m.SetRegistryString(RegistryKey, "InstPath", "C:\\" + std::string(300, 'a'));
     },
     {{"「星空の約束」がインストールされていません", "UPDATE", ErrorBox, false}}},
    {"InstPathFillingItsBufferWithoutEnd",
     [](ProgramTest&, machine::Machine& m) {
         // "C:\" and 257 letters make exactly 260 bytes.
         const std::string path = "C:\\" + std::string(257, 'a');
         m.registry.clear();
         // Stored as raw bytes with no zero after them, while InstMode is set so that only the
         // path is at fault.
         m.registry[RegistryKey]["InstPath"] = std::vector<uint8_t>(path.begin(), path.end());
         m.SetRegistryDword(RegistryKey, "InstMode", 1);
     },
     {{"「星空の約束」がインストールされていません", "UPDATE", ErrorBox, false}}},
    {"EmptyInstPath",
     [](ProgramTest&, machine::Machine& m) { m.SetRegistryString(RegistryKey, "InstPath", ""); },
     {{"「星空の約束」がインストールされていません", "UPDATE", ErrorBox, false}}},
    {"NoSetupIniInTheInstallFolder",
     [](ProgramTest& t, machine::Machine&) { fs::remove(t.InstallHostPath("SETUP.INI")); },
     {{"インストール先に \"SETUP.INI\" ファイルが見つかりません", "UPDATE", ErrorBox, false}}},
    {"SetupIniRefused",
     [](ProgramTest& t, machine::Machine&) {
         // Raising InstallSelects from 2 to 4 makes the installed SETUP.INI refused under the
         // INSTCMMN caption.
         std::string setup = t.ReadInstalled("SETUP.INI");
         Replace(setup, "InstallSelects=2", "InstallSelects=4");
         t.WriteInstalled("SETUP.INI", setup);
     },
     {{"SETUP.INI : InstallSelect オーバー", "INSTCMMN", ErrorBox, false}}},
    {"SetupIniWithoutRequiredKeyEndsSilently",
     [](ProgramTest& t, machine::Machine&) {
         // Without UninstExe the program ends with 0 and shows no box at all.
         std::string setup = t.ReadInstalled("SETUP.INI");
         Replace(setup, "UninstExe=UNINST.EXE\r\n", "");
         t.WriteInstalled("SETUP.INI", setup);
     },
     {}},
    {"WizardAborted",
     [](ProgramTest& t, machine::Machine&) { t.presses = {Abort}; },
     {{InterruptedText, Title, ErrorBox, false}}},
    {"WizardNotCreated",
     [](ProgramTest&, machine::Machine& m) { m.dialogTemplates.clear(); },
     {{InterruptedText, Title, ErrorBox, false}}},
};

TEST_P(WayOutTest, ShowsItsMessageReleasesThePackageAndExitsWithZero) {
    GetParam().arrange(*this, machine);
    EXPECT_EQ(Run(), 0);
    ExpectBoxes(GetParam().boxes);
    ExpectReleased();
    EXPECT_EQ(ReadInstalled("SCENE.PAK"), originalScene);
}

// Each entry's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Startup, WayOutTest, ::testing::ValuesIn(WaysOut),
                         [](const auto& info) { return std::string(info.param.name); });

// A matching integrity record is accepted, and the update completes as it does without a record.
TEST_F(ProgramTest, PackageMatchingItsIntegrityRecordIsUpdatedFrom) {
    buildPackage = false;
    machine.updateResource = BuildPackage();
    machine.integrityResource = IntegrityRecord(*machine.updateResource);
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
}

TEST_F(ProgramTest, DamagedPackageIsRefusedBeforeAnythingIsExtracted) {
    buildPackage = false;
    machine.updateResource = BuildPackage();
    machine.integrityResource = IntegrityRecord(*machine.updateResource);
    (*machine.updateResource)[machine.updateResource->size() / 2] ^= 0x80;
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 0);
    // TEMP stays empty, so not even UPDATE.INI was extracted before the refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.Root() / "TEMP"), {}), 0);
    EXPECT_EQ(ReadInstalled("SCENE.PAK"), originalScene);
    // No dialog was opened and no page was captured.
    EXPECT_FALSE(machine.dialogOpen);
    EXPECT_TRUE(machine.snapshots.empty());
}

TEST_F(ProgramTest, UnreadableSecondTitleEndsTheProgramBeforeTheWizard) {
    // Read as absent, the second title of the game would go unsearched.
    int reads = 0;
    // Counts only reads of the extracted UPDATE.INI and fails the fifth of them.
    machine.failWhen = [&reads](const machine::Machine::Call& call) {
        return call.name == "GetPrivateProfileBytes" && call.subject == UpdateIniPath &&
               ++reads == 5; // CompanyName, GameTitle, GameClass, GameDir, then GameTitleA
    };
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 0);
    // A failed read of the second title is reported as a missing UPDATE.INI, before any dialog
    // opens.
    ExpectBoxes({{"UPDATE.INI not found at UPDATE.FA2", "UPDATE", ErrorBox, false}});
    EXPECT_FALSE(machine.dialogOpen);
    EXPECT_TRUE(machine.snapshots.empty());
    ExpectInstallUntouched();
    ExpectReleased();
}

TEST_F(ProgramTest, UpdateIniOfAnotherCopyInTheTemporaryFolderStaysUntouched) {
    // Stands for another copy's UPDATE.INI, already in TEMP before the run.
    drive.Write("TEMP/UPDATE.INI", "[SETUP]\r\nCompanyName=Other\r\n");
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    // The run neither overwrites nor deletes this file, and with exactly one entry left, its own
    // temporary copy left nothing behind in TEMP.
    EXPECT_EQ(drive.Read("TEMP/UPDATE.INI"), "[SETUP]\r\nCompanyName=Other\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.Root() / "TEMP"), {}), 1);
}

// The prompt for a running game named by GameTitle; it uses the installed title.
const char* const RunningPrompt =
    "「星空の約束」が実行中です。アップデートを続行する場合はゲームを終了してから [OK] "
    "を、アップデートを中止する場合は [キャンセル] を押して下さい";

TEST_F(ProgramTest, RunningGameAnsweredOkUntilItQuitsThenTheWizardRuns) {
    // A window with the game's class and title stands for the running game.
    HWND game = machine.AddWindow("HOSHIZORA_MAIN", GameTitle);
    int prompts = 0;
    machine.onMessageBox = [&](const machine::MessageBoxRecord&) {
        // Answering OK while the window still exists asks again. The second answer closes the
        // window, so the program prompts twice and then runs the wizard.
        if (++prompts == 2) {
            machine.CloseWindow(game);
        }
        return IDOK;
    };
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes(
        {{RunningPrompt, Title, PromptBox, false}, {RunningPrompt, Title, PromptBox, false}});
    ExpectWritten("SCENE.PAK", Member("SCENE.PAK"));
    ExpectReleased();
}

TEST_F(ProgramTest, RunningGameAnsweredCancelBringsTheGameForward) {
    HWND game = machine.AddWindow("HOSHIZORA_MAIN", GameTitle);
    // The first prompt is answered Cancel.
    machine.answers = {IDCANCEL};
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 0);
    ExpectBoxes({{RunningPrompt, Title, PromptBox, false}});
    // Cancel shows the game window and brings it forward.
    EXPECT_TRUE(machine.FindWindowRecord(game)->shown);
    EXPECT_TRUE(machine.FindWindowRecord(game)->foreground);
    // The wizard was never created: no pages were captured and EndDialog was never called.
    EXPECT_TRUE(pagesBeforePress.empty());
    EXPECT_FALSE(machine.endDialogCode.has_value());
    ExpectReleased();
}

TEST_F(ProgramTest, RunningGameAnsweredOkThenCancelEndsWithoutTheWizard) {
    HWND game = machine.AddWindow("HOSHIZORA_MAIN", GameTitle);
    // The game stays open after the OK, so the second prompt comes and its Cancel ends the
    // program.
    machine.answers = {IDOK, IDCANCEL};
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 0);
    ExpectBoxes(
        {{RunningPrompt, Title, PromptBox, false}, {RunningPrompt, Title, PromptBox, false}});
    EXPECT_TRUE(machine.FindWindowRecord(game)->foreground);
    EXPECT_TRUE(pagesBeforePress.empty());
    ExpectInstallUntouched();
    ExpectReleased();
}

TEST_F(ProgramTest, SecondGameTitleIsSearchedAndNamedInItsPrompt) {
    // Adds the second title, and only a window with that title exists, so the prompt names the
    // second title.
    updateIniSetup += "GameTitleA=星空の約束 ～ファンディスク～\r\n";
    HWND game = machine.AddWindow("HOSHIZORA_MAIN", "星空の約束 ～ファンディスク～");
    machine.answers = {IDCANCEL};
    EXPECT_EQ(Run(), 0);
    ExpectBoxes(
        {{"「星空の約束 ～ファンディスク～」が実行中です。アップデートを続行する場合はゲームを"
          "終了してから [OK] を、アップデートを中止する場合は [キャンセル] を押して下さい",
          Title, PromptBox, false}});
    EXPECT_TRUE(machine.FindWindowRecord(game)->foreground);
    ExpectReleased();
}

TEST_F(ProgramTest, EmptySecondGameTitleIsNotSearched) {
    // A game window without a title would match a search for an empty one.
    updateIniSetup += "GameTitleA=\r\n";
    // A game window with an empty title; the run completes without any prompt.
    machine.AddWindow("HOSHIZORA_MAIN", "");
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
}

TEST_F(ProgramTest, BothGameTitlesAreAskedForInTurn) {
    updateIniSetup += "GameTitleA=星空の約束 ～ファンディスク～\r\n";
    const HWND game = machine.AddWindow("HOSHIZORA_MAIN", GameTitle);
    const HWND fanDisc = machine.AddWindow("HOSHIZORA_MAIN", "星空の約束 ～ファンディスク～");
    machine.onMessageBox = [&](const machine::MessageBoxRecord&) {
        // The first prompt closes the game and the second closes the fan disc. The prompts
        // therefore come in order: GameTitle, then GameTitleA.
        machine.CloseWindow(machine.boxes.size() == 1 ? game : fanDisc);
        return IDOK;
    };
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes(
        {{RunningPrompt, Title, PromptBox, false},
         {"「星空の約束 ～ファンディスク～」が実行中です。アップデートを続行する場合はゲー"
          "ムを終了してから [OK] を、アップデートを中止する場合は [キャンセル] を押して下さい",
          Title, PromptBox, false}});
}

TEST_F(ProgramTest, TitleOfUpdateIniIsNotSearchedWhenSetupIniNamesAnother) {
    // UPDATE.INI now names another title. Only the installed SETUP.INI's title is searched, so
    // this window is not taken for the game.
    Replace(updateIniSetup, "GameTitle=星空の約束", "GameTitle=星空の約束 体験版");
    machine.AddWindow("HOSHIZORA_MAIN", "星空の約束 体験版");
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
}

// The ANSI code pages of the window searches: the program's own, a western
// and a Chinese one.
class AnsiCodePageTest : public ProgramTest, public ::testing::WithParamInterface<UINT> {};

// The wizard of a running copy is a Unicode window with the title from code
// page 932: it is found whatever the ANSI code page, where FindWindowA would
// read the title in that code page and miss it.
TEST_P(AnsiCodePageTest, OpenCopyWithTheSameTitleIsBroughtForward) {
    // The system's ANSI code page for this run.
    machine.ansiCodePage = GetParam();
    // A Unicode dialog window whose title equals this update's full title stands for a copy that
    // is already open.
    HWND other = machine.AddWindow("#32770", Title, true);
    presses = {Next, Next, Next};
    // Finding the open copy ends the program with 0, without a box and without a wizard of its
    // own.
    EXPECT_EQ(Run(), 0);
    ExpectBoxes({});
    // The other copy's window is shown and brought forward.
    EXPECT_TRUE(machine.FindWindowRecord(other)->shown);
    EXPECT_TRUE(machine.FindWindowRecord(other)->foreground);
    EXPECT_TRUE(pagesBeforePress.empty());
    ExpectReleased();
}

// The game is an ANSI program in the same locale: its window's title is the
// title's bytes as the system read them, which the ANSI search meets.
TEST_P(AnsiCodePageTest, RunningGameIsFoundByItsAnsiTitle) {
    machine.ansiCodePage = GetParam();
    // The game's title is added as ANSI bytes in the current code page.
    HWND game = machine.AddWindow("HOSHIZORA_MAIN", GameTitle);
    machine.answers = {IDCANCEL};
    EXPECT_EQ(Run(), 0);
    ExpectBoxes({{RunningPrompt, Title, PromptBox, false}});
    EXPECT_TRUE(machine.FindWindowRecord(game)->foreground);
    ExpectReleased();
}

// The wizard this copy opens is a Unicode window whose caption the next copy
// finds.
TEST_P(AnsiCodePageTest, WizardIsAUnicodeWindowWithTheTitle) {
    machine.ansiCodePage = GetParam();
    HWND found = nullptr;
    // Checks only at the first press, when the wizard is the window added last.
    beforePress = [&](size_t) {
        if (found == nullptr) {
            ASSERT_TRUE(machine.dialogOpen);
            const machine::Window& wizard = machine.windows.back();
            EXPECT_TRUE(wizard.unicode);
            EXPECT_EQ(wizard.title, Title);
            // A wide-character search by class atom and full title, done the way the next copy
            // searches.
            found = FindWindowW(MAKEINTRESOURCEW(0x8002), u"星空の約束 アップデート 1.01");
        }
    };
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    // The search found the wizard in every code page.
    EXPECT_NE(found, nullptr);
}

// The three code pages named above the test class.
INSTANTIATE_TEST_SUITE_P(Startup, AnsiCodePageTest, ::testing::Values(932u, 1252u, 936u),
                         [](const auto& info) { return "CodePage" + std::to_string(info.param); });

TEST_F(ProgramTest, OpenCopyOfAnotherVersionIsNotDetected) {
    // The title differs only in its version, so it does not match this copy's title.
    HWND other = machine.AddWindow("#32770", "星空の約束 アップデート 1.00");
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    // The run completed and left the other window behind.
    EXPECT_FALSE(machine.FindWindowRecord(other)->foreground);
}

} // namespace
} // namespace program
