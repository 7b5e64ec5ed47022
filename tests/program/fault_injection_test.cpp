// Every fallible platform call failing in turn, and a disk that fills at
// every point of every write, over three whole runs of the program: the
// demo update, an update with a disc copy, and a run that meets a shortage
// of disk space and then completes. After each run nothing may be lost:
// every installed file holds its old or its new bytes, no temporary file
// stays behind, the package is released once, no memory block stays, and
// every box shown is one of the program's own texts.
#include "tests/program/program_fixture.h"

#include "archive/package.h"
#include "common/records.h"
#include "platform/cp932.h"

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace program {
namespace {

// The program's texts that a run may end with or ask with (code page 932,
// as the sources are compiled); '*' stands for a formatted value.
const char* const ProgramTexts[] = {
    // Start-up (ways out)
    "UPDATE.FA2 not found",
    "UPDATE.FA2 is damaged",
    "RESOURCE READ ERROR",
    "UPDATE.INI not found at UPDATE.FA2",
    "「*」がインストールされていません",
    "インストール先に \"SETUP.INI\" ファイルが見つかりません",
    "アップデートが中断されました",
    // Profile reads and the installed setup description
    "* : * キーが存在しません",
    "SETUP.INI : * キーが存在しません",
    "SETUP.INI : * エラー",
    // Member extraction
    "Can't Find File in Resource !!",
    "ディスク容量が足りません。* ドライブに * バイトの空き容量が必要です",
    "Can't Allocate Memory !!",
    // The update run
    "ファイルの書き込みに失敗しました",
    "No 'UpdateFileXX' and 'CopyFileXX'",
    "SETUP.INI : \"*\" のコピーに失敗しました",
    // Prompts
    "ＣＤ－ＲＯＭドライブに「*」ディスク * を入れて下さい",
    "「*」が実行中です。*",
};

// '*' matches any run of bytes ('*' is never the second byte of a
// double-byte character).
bool Matches(const std::string& pattern, const std::string& text) {
    size_t p = 0;
    size_t t = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool IsProgramText(const std::string& text) {
    for (const char* pattern : ProgramTexts) {
        if (Matches(pattern, text)) {
            return true;
        }
    }
    return false;
}

std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The install folder's files (relative path -> bytes) and folders.
struct FolderState {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    bool operator==(const FolderState&) const = default;
};

void PrintTo(const FolderState& state, std::ostream* out) {
    for (const auto& [name, bytes] : state.files) {
        *out << "\n    " << name << " (" << bytes.size() << " bytes)";
    }
}

FolderState ReadFolder(const fs::path& root) {
    FolderState state;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            state.folders.insert(relative);
        } else {
            state.files[relative] = ReadHostFile(entry.path());
        }
    }
    return state;
}

enum class Kind { DemoUpdate, DiscCopy, SpaceShortage };

const char* NameOf(Kind kind) {
    switch (kind) {
    case Kind::DemoUpdate:
        return "demo update";
    case Kind::DiscCopy:
        return "disc copy";
    case Kind::SpaceShortage:
        return "space shortage";
    }
    return "";
}

// One run of the program on a fresh machine.
class Scenario : public ProgramTest {
  public:
    explicit Scenario(Kind kind) {
        switch (kind) {
        case Kind::DemoUpdate: {
            fs::remove_all(InstallHostPath(""));
            fs::copy(fs::path(DEMO_SOURCE_FOLDER) / "game", InstallHostPath(""),
                     fs::copy_options::recursive);
            const std::string package = ReadHostFile(DEMO_PACKAGE);
            machine.updateResource = std::vector<uint8_t>(package.begin(), package.end());
            buildPackage = false;
            presses = {Next, Next, Next};
            break;
        }
        case Kind::DiscCopy:
            // Disc 1 is in E:; D: holds another disc and is searched first.
            MapCdDrive('D');
            drive.Write("cdD/OTHER.ID", "x");
            MapCdDrive('E');
            drive.Write("cdE/DISC1.ID", "1");
            drive.Write("cdE/MOVIE/OP.MPG", "opening");
            drive.Write("cdE/BONUS/ART/01.BMP", "art");
            drive.Write("cdE/BONUS/README.TXT", "bonus");
            updateIniUpdate += "CopyFile00=1:MOVIE\\OP.MPG\r\n"
                               "CopyFile01=1:BONUS\r\n";
            presses = {Next, Next, Next};
            break;
        case Kind::SpaceShortage:
            // Too little space at first; the user frees some, goes back and
            // runs the update again.
            updateIniUpdate += "RequiredDiskSpace=1000\r\n";
            machine.drives['C'].free = 400;
            presses = {Next, Next, Back, Next, Next};
            beforePress = [this](size_t index) {
                if (index == 2) {
                    machine.drives['C'].free = 5ull << 30;
                }
            };
            break;
        }
    }
    void TestBody() override {}

    FolderState Install() const { return ReadFolder(InstallHostPath("")); }
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(drive.Root() / "TEMP")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// What one run left behind.
struct Outcome {
    int exitCode = 0;
    std::vector<machine::MessageBoxRecord> boxes;
    FolderState install;
    std::vector<std::string> tempFiles;
    std::string updateIniPath; // the temporary copy of UPDATE.INI, as the program named it
    int updateIniDeletes = 0;  // DeleteFileA calls on it
    bool directoryReleased = false;
    int blocksInUse = 0;
    std::vector<machine::Machine::Call> calls;
    std::vector<DWORD> writeSizes;
};

struct Injection {
    std::optional<size_t> failCall;
    std::optional<uint64_t> diskFullAfter;
};

Outcome RunOnce(Kind kind, const std::vector<uint8_t>& package, const Injection& injection,
                FolderState* before = nullptr) {
    Scenario scenario(kind);
    if (!package.empty()) {
        scenario.machine.updateResource = package;
        scenario.buildPackage = false;
    }
    if (before != nullptr) {
        *before = scenario.Install();
    }
    scenario.machine.failCall = injection.failCall;
    scenario.machine.diskFullAfter = injection.diskFullAfter;
    Outcome outcome;
    outcome.exitCode = scenario.Run();
    const machine::Machine& machine = scenario.machine;
    outcome.boxes = machine.boxes;
    outcome.install = scenario.Install();
    outcome.tempFiles = scenario.TempFiles();
    outcome.updateIniPath = UpdateIniPath;
    for (const machine::Machine::Call& call : machine.calls) {
        if (call.name == "DeleteFileA" && call.subject == outcome.updateIniPath) {
            ++outcome.updateIniDeletes;
        }
    }
    outcome.directoryReleased = PackageDirectory == nullptr;
    outcome.blocksInUse = machine.globalBlocksInUse;
    outcome.calls = machine.calls;
    outcome.writeSizes = machine.writeSizes;
    return outcome;
}

// A point where a check cannot hold by nature, and how it is narrowed there.
struct Narrowed {
    const char* call;
    const char* reason;
};

// The only call that removes the temporary copy of UPDATE.INI is the one
// that fails: that one file stays in the temporary folder.
const Narrowed UpdateIniLeftBehind = {
    "DeleteFileA",
    "ReleasePackage's DeleteFileA of the temporary UPDATE.INI is the only call that removes it",
};

class FaultRuns {
  public:
    explicit FaultRuns(Kind kind) : kind_(kind) {
        // The package is built once; every run embeds the same bytes.
        Scenario scenario(kind);
        package_ = scenario.buildPackage ? scenario.BuildPackage()
                                         : scenario.machine.updateResource.value();
    }

    // The run with nothing injected: it completes, and its calls and writes
    // are the points to fail.
    void Baseline() {
        baseline_ = RunOnce(kind_, package_, {}, &before_);
        after_ = baseline_.install;
        ASSERT_EQ(baseline_.exitCode, 1);
        ASSERT_TRUE(baseline_.boxes.empty());
        ASSERT_NE(before_, after_);
        ASSERT_FALSE(baseline_.calls.empty());
        ASSERT_FALSE(baseline_.writeSizes.empty());
        Check(baseline_, "nothing injected", nullptr);
    }

    // Fails call N for N = 1, 2, ... until a run makes fewer than N calls.
    size_t FailEveryCall() {
        for (size_t n = 1;; ++n) {
            const Outcome outcome = RunOnce(kind_, package_, {n, std::nullopt});
            if (outcome.calls.size() < n) {
                SCOPED_TRACE("past the last call");
                EXPECT_EQ(outcome.exitCode, 1);
                EXPECT_EQ(outcome.install, after_);
                Check(outcome, "nothing injected", nullptr);
                return n - 1;
            }
            const machine::Machine::Call& failed = outcome.calls[n - 1];
            const std::string point = "call " + std::to_string(n) + " of " +
                                      std::to_string(outcome.calls.size()) + ": " + failed.name +
                                      " " + cp932::ToUtf8Lossy(failed.subject);
            const Narrowed* narrowed = nullptr;
            if (failed.name == UpdateIniLeftBehind.call && !outcome.updateIniPath.empty() &&
                failed.subject == outcome.updateIniPath) {
                narrowed = &UpdateIniLeftBehind;
                narrowedPoints_.push_back(point);
            }
            Check(outcome, point, narrowed);
        }
    }

    // The disk fills at 0 bytes, then at the start, one byte in, the middle,
    // the last byte and the end of every write of the run.
    size_t FillTheDisk() {
        std::set<uint64_t> limits = {0};
        uint64_t start = 0;
        for (const DWORD size : baseline_.writeSizes) {
            if (size > 0) {
                limits.insert({start, start + 1, start + size / 2, start + size - 1});
            }
            start += size;
            limits.insert(start);
        }
        for (const uint64_t limit : limits) {
            const Outcome outcome = RunOnce(kind_, package_, {std::nullopt, limit});
            const std::string point = "disk full after " + std::to_string(limit) + " of " +
                                      std::to_string(start) + " bytes";
            if (limit >= start) {
                SCOPED_TRACE(point);
                EXPECT_EQ(outcome.exitCode, 1);
                EXPECT_EQ(outcome.install, after_);
            }
            Check(outcome, point, nullptr);
        }
        return limits.size();
    }

    const std::vector<std::string>& NarrowedPoints() const { return narrowedPoints_; }

  private:
    void Check(const Outcome& outcome, const std::string& point, const Narrowed* narrowed) {
        SCOPED_TRACE(std::string(NameOf(kind_)) + ", " + point);
        for (const machine::MessageBoxRecord& box : outcome.boxes) {
            EXPECT_TRUE(IsProgramText(box.text)) << "box: " << cp932::ToUtf8Lossy(box.text);
        }
        // Exit code 1 only for the completed update, with every file as the
        // update leaves it.
        if (outcome.exitCode != 0) {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_EQ(outcome.install, after_) << "exit code 1 without the completed update";
        }
        // Every file holds its old or its new bytes; none is lost, none
        // appears that neither state has.
        for (const auto& [name, bytes] : before_.files) {
            EXPECT_TRUE(outcome.install.files.count(name) != 0) << "lost: " << name;
        }
        for (const auto& [name, bytes] : outcome.install.files) {
            const auto old = before_.files.find(name);
            const auto updated = after_.files.find(name);
            const bool isOld = old != before_.files.end() && old->second == bytes;
            const bool isNew = updated != after_.files.end() && updated->second == bytes;
            EXPECT_TRUE(isOld || isNew)
                << "neither old nor new: " << name << " (" << bytes.size() << " bytes)";
        }
        for (const std::string& folder : outcome.install.folders) {
            EXPECT_TRUE(before_.folders.count(folder) != 0 || after_.folders.count(folder) != 0)
                << "unknown folder: " << folder;
        }
        // No temporary file stays; where the only call that could remove
        // the temporary UPDATE.INI failed, exactly that one.
        std::vector<std::string> allowed;
        if (narrowed == &UpdateIniLeftBehind) {
            allowed.push_back(outcome.updateIniPath.substr(outcome.updateIniPath.rfind('\\') + 1));
        }
        EXPECT_EQ(outcome.tempFiles, allowed);
        // The package is released exactly once, and nothing stays allocated.
        EXPECT_TRUE(outcome.directoryReleased);
        EXPECT_EQ(outcome.updateIniDeletes, 1);
        EXPECT_EQ(outcome.blocksInUse, 0);
    }

    Kind kind_;
    std::vector<uint8_t> package_;
    Outcome baseline_;
    FolderState before_;
    FolderState after_;
    std::vector<std::string> narrowedPoints_;
};

class FaultInjectionTest : public ::testing::TestWithParam<Kind> {};

TEST_P(FaultInjectionTest, NothingIsLostWhateverCallFailsOrWhereverTheDiskFills) {
    FaultRuns runs(GetParam());
    runs.Baseline();
    if (HasFatalFailure()) {
        return;
    }
    const size_t callFailures = runs.FailEveryCall();
    const size_t diskFullPoints = runs.FillTheDisk();
    std::cout << "fault injection: " << NameOf(GetParam()) << " " << callFailures
              << " call failures, " << diskFullPoints << " disk-full points\n";
    for (const std::string& point : runs.NarrowedPoints()) {
        std::cout << "  narrowed at " << point << ": " << UpdateIniLeftBehind.reason << "\n";
    }
    RecordProperty("call_failures", static_cast<int>(callFailures));
    RecordProperty("disk_full_points", static_cast<int>(diskFullPoints));
}

INSTANTIATE_TEST_SUITE_P(Program, FaultInjectionTest,
                         ::testing::Values(Kind::DemoUpdate, Kind::DiscCopy, Kind::SpaceShortage),
                         [](const auto& info) {
                             switch (info.param) {
                             case Kind::DemoUpdate:
                                 return std::string("DemoUpdate");
                             case Kind::DiscCopy:
                                 return std::string("DiscCopy");
                             case Kind::SpaceShortage:
                                 return std::string("SpaceShortage");
                             }
                             return std::string();
                         });

} // namespace
} // namespace program
