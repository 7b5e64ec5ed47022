/*
 * Builds a fake machine on a scratch drive that holds an installed game folder, registry values
 * pointing at it and a wizard dialog template, then runs the updater against a package built from
 * an UPDATE.INI and member sources. A test may change updateIniSetup, updateIniUpdate, members,
 * presses or beforePress before calling Run. Run packs the package into the machine's update
 * resource and records a dialog snapshot before each button press. The Expect helpers then check
 * the recorded boxes, pages, written files and released resources against that state.
 */
#include "tests/program/program_fixture.h"

#include "archive/package.h"
#include "common/services.h"
#include "platform/cp932.h"
#include "updater/startup.h"

#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace program {

// ExpectBoxes and ExpectPage compare the updater's texts with these byte for byte, so a single
// differing character fails the check.
const char* const GameTitle = "星空の約束";
const char* const Title = "星空の約束 アップデート 1.01";
const char* const StartText = "「星空の約束」のアップデートを開始します";
const char* const ConfirmText = "アップデートを実行します";
const char* const RunningText = "アップデートを実行しています";
const char* const DoneText = "アップデートは完了しました";
const char* const DoneCaption = "完了";
const char* const InterruptedText = "アップデートが中断されました";
const char* const WriteFailedText = "ファイルの書き込みに失敗しました";

namespace {

// WriteInstalled, ReadInstalled and InstalledCount resolve paths below this folder, while
// ExpectWritten goes through machine.HostPath from InstallFolder; both must name the same folder
// for the checks to agree.
const fs::path InstallHost = "Games/Starlight";

// ExpectInstallUntouched compares against this exact text; the package's SETUP.INI member adds an
// InstallSize1 line, so a replaced file is told apart.
const char* const InstalledSetupIni = "[SETUP]\r\n"
                                      "CompanyName=Hoshizora Soft\r\n"
                                      "GameTitle=星空の約束\r\n"
                                      "GameDir=STARLIGHT\r\n"
                                      "GameExe=STARLT.EXE\r\n"
                                      "UninstExe=UNINST.EXE\r\n"
                                      "SetupBmp=SETUP1.BMP\r\n"
                                      "InstallSelects=2\r\n"
                                      "InstallTitle0=標準インストール\r\n"
                                      "InstallFiles0=1:STARLT.EXE,SCENE.PAK\r\n"
                                      "InstallTitle1=フルインストール\r\n"
                                      "InstallFiles1=1:STARLT.EXE,SCENE.PAK,2:VOICE.PAK\r\n"
                                      "Shortcuts=0\r\n"
                                      "GameClass=HOSHIZORA_MAIN\r\n"
                                      "DiskCheckFile1=DISC1.ID\r\n"
                                      "DiskCheckFile2=DISC2.ID\r\n";

// The day becomes the member's timestamp through MemberTime, and ExpectWritten later requires the
// written file to carry that same time.
PackageMemberSource MakeMember(const std::string& name, const std::string& text, int day,
                               bool compress) {
    return PackageMemberSource{name, std::vector<uint8_t>(text.begin(), text.end()),
                               MemberTime(day), compress};
}

// Tag and record count set each payload's bytes and length, so installed and updated files always
// differ; for example, record 1 with tag 'S' appends "REC1S" and then byte 37.
std::string PackPayload(char tag, int records) {
    std::string data = "PAK1";
    for (int i = 0; i < records; ++i) {
        data += "REC";
        data += static_cast<char>('0' + i % 10);
        data += tag;
        data += static_cast<char>(i * 37);
    }
    return data;
}

// Turns the POSIX modification time into FILETIME ticks of 100 ns counted from the 1601 epoch,
// which is 11644473600 seconds before the Unix epoch; a zero mtime gives 116444736000000000 ticks.
// A failed stat returns a zero time, which makes the comparison in ExpectWritten fail.
FILETIME HostWriteTime(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return FILETIME{};
    }
    const uint64_t ticks =
        (static_cast<uint64_t>(status.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
        static_cast<uint64_t>(status.st_mtim.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

} // namespace

FILETIME MemberTime(int day) {
    // Midnight UTC of day `day` of 2001, as a FILETIME.
    const uint64_t seconds = 978307200ull + 86400ull * static_cast<uint64_t>(day);
    // Uses the same epoch shift as HostWriteTime so the two agree exactly; each extra day adds
    // 864000000000 ticks.
    const uint64_t ticks = (seconds + 11644473600ull) * 10000000ull;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

ProgramTest::ProgramTest() {
    updateIniSetup = "CompanyName=Hoshizora Soft\r\n"
                     "GameTitle=星空の約束\r\n"
                     "GameClass=HOSHIZORA_MAIN\r\n"
                     "GameDir=STARLIGHT\r\n"
                     "InstallVersion=1.01\r\n";
    updateIniUpdate = "UpdateFile00=SETUP.INI\r\n"
                      "UpdateFile01=GameCfg.ini\r\n"
                      "UpdateFile02=SCENE.PAK\r\n"
                      "UpdateFile03=VOICE.PAK\r\n";
    members = {
        MakeMember("SETUP.INI", std::string(InstalledSetupIni) + "InstallSize1=8519680\r\n", 10,
                   true),
        MakeMember("GAMECFG.INI", "[TEXT]\r\nSpeed=3\r\nFont=ＭＳ ゴシック\r\nSkipRead=1\r\n", 11,
                   true),
        MakeMember("SCENE.PAK", PackPayload('S', 120), 12, false),
        MakeMember("VOICE.PAK", PackPayload('V', 80), 13, false),
    };

    // TEMP has to exist because ExpectReleased asks whether it is empty, and fs::is_empty throws
    // on a missing folder.
    fs::create_directories(drive.Root() / "TEMP");
    WriteInstalled("SETUP.INI", InstalledSetupIni);
    WriteInstalled("GAMECFG.INI", "[TEXT]\r\nSpeed=3\r\n");
    // Kept so ExpectInstallUntouched can prove SCENE.PAK was not replaced; the lowercase tag keeps
    // it distinct from the package's 'S' payload.
    originalScene = PackPayload('s', 96);
    WriteInstalled("SCENE.PAK", originalScene);
    WriteInstalled("VOICE.PAK", PackPayload('v', 64));
    machine.SetRegistryString(RegistryKey, "InstPath", InstallFolder);
    machine.SetRegistryDword(RegistryKey, "InstMode", 1);

    // ExpectPage reads these four controls with at(), which throws if one is missing, so the
    // template must define all of them.
    machine::DialogTemplate wizardTemplate;
    wizardTemplate.caption = "UPDATE";
    wizardTemplate.controls[NextButton] = machine::Control{"次へ", true};
    wizardTemplate.controls[AbortButton] = machine::Control{"中止", true};
    wizardTemplate.controls[BackButton] = machine::Control{"戻る", true};
    wizardTemplate.controls[InfoText] = machine::Control{"Info", true};
    machine.dialogTemplates[WizardTemplateId] = wizardTemplate;
}

// UPDATE.INI always comes first and the test's members follow it; because updateIniSetup ends in
// CRLF, a blank line separates the two sections.
std::vector<uint8_t> ProgramTest::BuildPackage() const {
    std::vector<PackageMemberSource> all = {
        MakeMember("UPDATE.INI",
                   "[SETUP]\r\n" + updateIniSetup + "\r\n[UPDATE]\r\n" + updateIniUpdate, 1, true)};
    all.insert(all.end(), members.begin(), members.end());
    return WritePackage(all, false);
}

int ProgramTest::Run() {
    // With buildPackage false, a test can set machine.updateResource itself and it is left as it
    // is.
    if (buildPackage) {
        machine.updateResource = BuildPackage();
    }
    machine.presses.assign(presses.begin(), presses.end());
    machine.beforePress = [this](machine::Machine& m) {
        wizard = WizardWindow;
        // The index equals the number of snapshots already taken, so ExpectPageBefore(i) sees the
        // page as it stood just before press i, and the test's own hook receives that same i.
        const size_t index = pagesBeforePress.size();
        pagesBeforePress.push_back(m.dialog);
        if (beforePress) {
            beforePress(index);
        }
    };
    return RunStartup(nullptr);
}

fs::path ProgramTest::InstallHostPath(const fs::path& relative) const {
    return drive.Root() / InstallHost / relative;
}

std::string ProgramTest::ReadInstalled(const fs::path& relative) const {
    return drive.Read(InstallHost / relative);
}

void ProgramTest::WriteInstalled(const fs::path& relative, const std::string& bytes) {
    drive.Write(InstallHost / relative, bytes);
}

// Without a disc the letter is mapped as a CD-ROM drive but its folder is never created, as for an
// empty drive.
fs::path ProgramTest::MapCdDrive(char letter, bool withDisc) {
    const fs::path root = drive.Root() / (std::string("cd") + letter);
    if (withDisc) {
        fs::create_directories(root);
    }
    machine.MapDrive(letter, root, DRIVE_CDROM);
    return root;
}

void ProgramTest::ExpectBoxes(const std::vector<Box>& expected) const {
    // Failures name the boxes in readable text, not as Shift-JIS bytes.
    std::string shown = "boxes shown:";
    for (const machine::MessageBoxRecord& box : machine.boxes) {
        shown += "\n  [" + cp932::ToUtf8Lossy(box.caption) + "] " + cp932::ToUtf8Lossy(box.text);
    }
    SCOPED_TRACE(shown);
    // ASSERT stops the test on a count mismatch before the loop indexes past the recorded boxes.
    ASSERT_EQ(machine.boxes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i) + ", expected " +
                     cp932::ToUtf8Lossy(expected[i].text));
        const machine::MessageBoxRecord& box = machine.boxes[i];
        EXPECT_EQ(box.text, expected[i].text);
        EXPECT_EQ(box.caption, expected[i].caption);
        EXPECT_EQ(box.style, expected[i].style);
        if (expected[i].ownedByWizard) {
            // The non-null check matters because wizard stays unset when no press ever happened,
            // and two nulls would otherwise compare equal.
            EXPECT_NE(box.owner, nullptr);
            EXPECT_EQ(box.owner, wizard);
        } else {
            EXPECT_EQ(box.owner, nullptr);
        }
    }
}

namespace {

void ExpectPage(const machine::DialogSnapshot& seen, const Page& expected) {
    SCOPED_TRACE("info shown: " + cp932::ToUtf8Lossy(seen.controls.at(InfoText).text) +
                 ", expected: " + cp932::ToUtf8Lossy(expected.info));
    EXPECT_EQ(seen.caption, Title);
    EXPECT_EQ(seen.controls.at(InfoText).text, expected.info);
    EXPECT_EQ(seen.controls.at(BackButton).enabled, expected.back);
    EXPECT_EQ(seen.controls.at(NextButton).enabled, expected.next);
    EXPECT_EQ(seen.controls.at(AbortButton).enabled, expected.abort);
    EXPECT_EQ(seen.controls.at(NextButton).text, expected.nextCaption);
}

} // namespace

void ProgramTest::ExpectPageBefore(size_t index, const Page& expected) const {
    SCOPED_TRACE("page before press " + std::to_string(index));
    ASSERT_LT(index, pagesBeforePress.size());
    ExpectPage(pagesBeforePress[index], expected);
}

void ProgramTest::ExpectFinalPage(const Page& expected) const {
    SCOPED_TRACE("final page");
    ExpectPage(machine.dialog, expected);
}

// Checks that the package directory is cleared, no global blocks remain in use and TEMP holds
// nothing after the run.
void ProgramTest::ExpectReleased() const {
    EXPECT_EQ(PackageDirectory, nullptr);
    EXPECT_EQ(machine.globalBlocksInUse, 0);
    EXPECT_TRUE(fs::is_empty(drive.Root() / "TEMP"));
}

// The match is exact and case-sensitive; an unknown name throws rather than returning a default
// member.
const PackageMemberSource& ProgramTest::Member(const std::string& name) const {
    for (const PackageMemberSource& member : members) {
        if (member.name == name) {
            return member;
        }
    }
    throw std::invalid_argument("no member " + name);
}

void ProgramTest::ExpectWritten(const std::string& relative,
                                const PackageMemberSource& member) const {
    SCOPED_TRACE("written " + relative);
    // Resolves the file through the machine's own path mapping, so the check looks exactly where
    // the program's joined path leads.
    const fs::path host = machine.HostPath(std::string(InstallFolder) + "\\" + relative);
    ASSERT_TRUE(fs::is_regular_file(host));
    std::ifstream in(host, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), member.data);
    const FILETIME time = HostWriteTime(host);
    EXPECT_EQ(time.dwLowDateTime, member.timestamp.dwLowDateTime);
    EXPECT_EQ(time.dwHighDateTime, member.timestamp.dwHighDateTime);
}

void ProgramTest::ExpectInstallUntouched() const {
    EXPECT_EQ(ReadInstalled("SCENE.PAK"), originalScene);
    EXPECT_EQ(ReadInstalled("SETUP.INI"), InstalledSetupIni);
    // Four is the number of files the constructor writes, so any extra file or folder in the
    // install folder fails this check.
    EXPECT_EQ(InstalledCount(), 4u);
}

size_t ProgramTest::InstalledCount() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(drive.Root() / InstallHost), {}));
}

} // namespace program
