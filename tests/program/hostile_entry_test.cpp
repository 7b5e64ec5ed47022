// Entries of UPDATE.INI whose path would not reach the file it names (it
// leaves the install folder, names a device or a stream, or the platform
// would drop or cut part of it): the run refuses the first one before it
// writes or copies anything, even when good entries come first.
#include "tests/program/program_fixture.h"

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace program {
namespace {

std::string CopyError(const std::string& path) {
    std::string text = "SETUP.INI : \"";
    text += path;
    text += "\" のコピーに失敗しました";
    return text;
}

// Every file and folder below the scratch root (every drive of the machine)
// with its bytes; folders map to "<folder>".
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            tree[relative] = "<folder>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return tree;
}

class HostileEntryTest : public ProgramTest {
  public:
    HostileEntryTest() {
        MapCdDrive('E');
        drive.Write("cdE/DISC1.ID", "1");
        drive.Write("cdE/EXTRA.TXT", "extra");
        drive.Write("cdE/BONUS/README.TXT", "bonus");
    }

    // Runs the update to its refusal: the one box of the refused entry's
    // list, the interruption, and not one byte changed on any drive.
    void ExpectRefusedBeforeAnythingIsWritten(const std::string& box) {
        const std::map<std::string, std::string> before = Tree(drive.Root());
        presses = {Next, Next};
        EXPECT_EQ(Run(), 0);
        ExpectBoxes({{box, Title, ErrorBox, true}, {InterruptedText, Title, ErrorBox, false}});
        EXPECT_EQ(machine.endDialogCode, -1);
        EXPECT_TRUE(machine.shellCopies.empty());
        EXPECT_EQ(Tree(drive.Root()), before);
        ExpectInstallUntouched();
        ExpectReleased();
    }
};

// A hostile entry, the package member its name asks for (so that only the
// check refuses it), and the path the box names.
struct Hostile {
    const char* name;
    std::string entry; // the value as written in UPDATE.INI (code page 932)
    std::string member;
};

void PrintTo(const Hostile& param, std::ostream* out) {
    *out << param.name;
}

class HostileUpdateEntryTest : public HostileEntryTest,
                               public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileUpdateEntryTest, IsRefusedAfterGoodEntriesBeforeAnyIsWritten) {
    members.push_back({GetParam().member, {'e', 'v', 'i', 'l'}, MemberTime(20), true});
    updateIniUpdate = "UpdateFile00=SCENE.PAK\r\nUpdateFile01=VOICE.PAK\r\nUpdateFile02=";
    updateIniUpdate += GetParam().entry;
    updateIniUpdate += "\r\nCopyFile00=1:EXTRA.TXT\r\n";
    ExpectRefusedBeforeAnythingIsWritten(WriteFailedText);
}

INSTANTIATE_TEST_SUITE_P(
    Update, HostileUpdateEntryTest,
    ::testing::Values(Hostile{"ClimbsOut", "..\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"ClimbsOutWithSlashes", "DATA/../../EVIL.TXT", "EVIL.TXT"},
                      Hostile{"ClimbsOutWithTrailingDots", "...\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"Rooted", "\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"Unc", "\\\\server\\share\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"CarriesADrive", "C:\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"CarriesADriveWithoutSeparator", "C:EVIL.TXT", "C:EVIL.TXT"},
                      Hostile{"AlternateDataStream", "SCENE.PAK:EVIL", "SCENE.PAK:EVIL"},
                      Hostile{"DeviceWithExtension", "con.txt", "con.txt"},
                      Hostile{"DeviceMixedCase", "Lpt1.dat", "Lpt1.dat"},
                      Hostile{"DeviceBlankBeforeExtension", "NUL .TXT", "NUL .TXT"},
                      Hostile{"DeviceAsFolder", "COM1\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"TrailingDot", "EVIL.TXT.", "EVIL.TXT."},
                      // The profile reader keeps a trailing blank only inside quotes.
                      Hostile{"TrailingBlank", "\"EVIL.TXT \"", "EVIL.TXT "},
                      Hostile{"FolderWithTrailingBlank", "DATA \\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"EmptyPart", "DATA\\\\EVIL.TXT", "EVIL.TXT"},
                      Hostile{"Wildcard", "EVIL?.TXT", "EVIL?.TXT"},
                      // C:\Games\Starlight\ and 240 bytes do not fit a PathBuffer.
                      Hostile{"TooLongOnceJoined", std::string(231, 'D') + "\\EVIL.TXT",
                              "EVIL.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });

class HostileCopyEntryTest : public HostileEntryTest,
                             public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileCopyEntryTest, IsRefusedAfterGoodEntriesBeforeAnyIsWrittenOrCopied) {
    updateIniUpdate = "UpdateFile00=SCENE.PAK\r\nCopyFile00=1:EXTRA.TXT\r\nCopyFile01=";
    updateIniUpdate += GetParam().entry;
    updateIniUpdate += "\r\nCopyFile02=1:BONUS\r\n";
    ExpectRefusedBeforeAnythingIsWritten(CopyError(GetParam().member));
}

INSTANTIATE_TEST_SUITE_P(
    Copy, HostileCopyEntryTest,
    ::testing::Values(Hostile{"ClimbsOut", "1:..\\EVIL.TXT", "..\\EVIL.TXT"},
                      Hostile{"Rooted", "1:\\EXTRA.TXT", "\\EXTRA.TXT"},
                      Hostile{"DiscPrefixNotADigit", "x:BONUS", "x:BONUS"},
                      Hostile{"CarriesADrive", "1:C:\\EVIL.TXT", "C:\\EVIL.TXT"},
                      Hostile{"AlternateDataStream", "1:EXTRA.TXT:EVIL", "EXTRA.TXT:EVIL"},
                      Hostile{"Device", "1:AUX.TXT", "AUX.TXT"},
                      Hostile{"TrailingDot", "1:BONUS.", "BONUS."}, Hostile{"EmptyPath", "1:", ""},
                      Hostile{"Wildcard", "1:*.TXT", "*.TXT"},
                      Hostile{"TooLongOnceJoined", "1:" + std::string(240, 'X'),
                              std::string(240, 'X')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileEntryTest, NoDiscBeforeTheFirstCopyEntryRefusesItBeforeTheUpdateEntries) {
    updateIniUpdate = "UpdateFile00=SCENE.PAK\r\nCopyFile00=EXTRA.TXT\r\nCopyFile01=1:BONUS\r\n";
    ExpectRefusedBeforeAnythingIsWritten(CopyError("EXTRA.TXT"));
}

TEST_F(HostileEntryTest, NamesThatOnlyLookLikeDevicesOrSeparatorsAreWritten) {
    // 表 is 0x95 0x5C and ポ is 0x83 0x7C: their trail bytes are neither a
    // backslash nor a '|'.
    const std::vector<std::string> names = {"CONFIG.SYS", "console.txt", "COM10",  "LPT0",
                                            "a.b",        "表.PAK",      "ポ.DAT", "NULL.DAT"};
    updateIniUpdate.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        members.push_back({names[i], {'n', static_cast<uint8_t>('0' + i)}, MemberTime(20), true});
        updateIniUpdate += "UpdateFile0" + std::to_string(i) + "=" + names[i] + "\r\n";
    }
    presses = {Next, Next, Next};
    EXPECT_EQ(Run(), 1);
    ExpectBoxes({});
    for (const std::string& name : names) {
        ExpectWritten(name, Member(name));
    }
}

} // namespace
} // namespace program
