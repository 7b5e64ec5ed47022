// Injected failures: a failing call returns its failure value and error and
// changes nothing; the machine fails exactly the call it counts to; a disk
// that fills takes what fits.
#include "tests/unit/platform/platform_fixture.h"

#include <functional>

namespace {

using FaultTest = PlatformTest;

// Write access with no sharing and CREATE_ALWAYS: creates the file or truncates an existing one.
HANDLE OpenForWriting(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// One call made to fail: what it returned is its failure value, and the
// error it left (the result itself for the calls that return their error).
struct FailingCall {
    // Must equal the name the machine logs for the call, since the fault is chosen and then
    // checked by comparing names.
    const char* name;
    std::function<bool()> failsAsDocumented; // makes the call; true for the failure
    DWORD error;                             // the last error it leaves, if it sets one
    // Given the host folder behind C:, checks on the host that the failed call left no trace, such
    // as a file not created or not removed.
    std::function<bool(const fs::path& driveC)> nothingChanged;
};

// Lets gtest print a parameter as its call name instead of raw bytes.
void PrintTo(const FailingCall& call, std::ostream* out) {
    *out << call.name;
}

class FailingCallTest : public PlatformTest, public ::testing::WithParamInterface<FailingCall> {};

bool Exists(const fs::path& path) {
    return fs::exists(path);
}

// Used by the calls that have no host side effect to check.
bool Unchanged(const fs::path&) {
    return true;
}

// Each entry fails one call against the setup the test makes: C:\\OLD.DAT holding section S with
// Key=value, and InstPath under Software\\Maker. RegOpenKeyExA and SHFileOperationA return their
// error code, so their error column is ERROR_SUCCESS and the last error must stay untouched.
const FailingCall FailingCalls[] = {
    {"CreateFileA", [] { return OpenForWriting("C:\\NEW.DAT") == INVALID_HANDLE_VALUE; },
     ERROR_SHARING_VIOLATION, [](const fs::path& c) { return !Exists(c / "NEW.DAT"); }},
    {"GetFileAttributesA",
     [] { return GetFileAttributesA("C:\\OLD.DAT") == INVALID_FILE_ATTRIBUTES; },
     ERROR_ACCESS_DENIED, Unchanged},
    {"DeleteFileA", [] { return DeleteFileA("C:\\OLD.DAT") == FALSE; }, ERROR_SHARING_VIOLATION,
     [](const fs::path& c) { return Exists(c / "OLD.DAT"); }},
    {"MoveFileExA",
     [] { return MoveFileExA("C:\\OLD.DAT", "C:\\NEW.DAT", MOVEFILE_REPLACE_EXISTING) == FALSE; },
     ERROR_SHARING_VIOLATION,
     [](const fs::path& c) { return Exists(c / "OLD.DAT") && !Exists(c / "NEW.DAT"); }},
    {"GetTempFileNameA",
     [] {
         char name[MAX_PATH];
         // With unique value 0 the call would create the file itself, so the check afterwards
         // makes sure no UPD1.tmp appeared.
         return GetTempFileNameA("C:\\", "UPD", 0, name) == 0;
     },
     ERROR_ACCESS_DENIED, [](const fs::path& c) { return !Exists(c / "UPD1.tmp"); }},
    {"GlobalAlloc", [] { return GlobalAlloc(GMEM_FIXED, 16) == nullptr; }, ERROR_NOT_ENOUGH_MEMORY,
     [](const fs::path&) { return machine::TheMachine().globalBlocksInUse == 0; }},
    {"GetPrivateProfileBytes",
     [] {
         char value[16] = "x";
         // A failed profile read still fills the buffer with the default and returns its length, 4
         // for "dflt", never the stored value.
         return GetPrivateProfileBytes("S", "Key", "dflt", value, sizeof value, "C:\\OLD.DAT") ==
                    4 &&
                std::string(value) == "dflt";
     },
     ERROR_SHARING_VIOLATION, Unchanged},
    {"GetDiskFreeSpaceExA",
     [] {
         ULARGE_INTEGER free{}, total{};
         return GetDiskFreeSpaceExA("C:", &free, &total, nullptr) == FALSE;
     },
     ERROR_NOT_READY, Unchanged},
    {"RegOpenKeyExA",
     [] {
         HKEY key;
         // Clears the last error first so the check after can show the registry call reports its
         // failure only through its return value.
         SetLastError(ERROR_SUCCESS);
         return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Maker", 0, KEY_READ, &key) ==
                    static_cast<LONG>(ERROR_ACCESS_DENIED) &&
                GetLastError() == ERROR_SUCCESS; // the registry calls return their error
     },
     ERROR_SUCCESS, Unchanged},
    {"SHFileOperationA",
     [] {
         SHFILEOPSTRUCTA copy = {};
         copy.wFunc = FO_COPY;
         // The path lists are double-null-terminated; the literal's own terminator supplies the
         // second null.
         copy.pFrom = "C:\\OLD.DAT\0";
         copy.pTo = "C:\\COPY.DAT\0";
         return SHFileOperationA(&copy) == static_cast<int>(ERROR_ACCESS_DENIED) &&
                !copy.fAnyOperationsAborted;
     },
     ERROR_SUCCESS, [](const fs::path& c) { return !Exists(c / "COPY.DAT"); }},
};

TEST_P(FailingCallTest, ReturnsItsFailureValueAndErrorAndChangesNothing) {
    WriteHostFile(DriveC() / "OLD.DAT", "[S]\r\nKey=value\r\n");
    Machine().SetRegistryString("Software\\Maker", "InstPath", "C:\\");
    const std::string name = GetParam().name;
    // Armed only after OLD.DAT and the registry value exist, so those setup calls are not failed;
    // after that, every logged call with this name fails.
    Machine().failWhen = [&](const machine::Machine::Call& call) { return call.name == name; };
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(GetParam().failsAsDocumented());
    // Calls that report through their return value are checked inside failsAsDocumented instead.
    if (GetParam().error != ERROR_SUCCESS) {
        EXPECT_EQ(GetLastError(), GetParam().error);
    }
    EXPECT_TRUE(GetParam().nothingChanged(DriveC()));
    // The failed call must be the last one logged, so the call under test made no further machine
    // calls after failing.
    ASSERT_FALSE(Machine().calls.empty());
    EXPECT_EQ(Machine().calls.back().name, name);
}

// Names each instantiated test after the call it fails.
INSTANTIATE_TEST_SUITE_P(Faults, FailingCallTest, ::testing::ValuesIn(FailingCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, OnlyTheCountedCallFails) {
    WriteHostFile(DriveC() / "A.DAT", "a");
    // failCall counts logged calls from one: the second call fails and the third succeeds again,
    // so a counted fault fires once.
    Machine().failCall = 2;
    EXPECT_NE(GetFileAttributesA("C:\\A.DAT"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("C:\\A.DAT"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA("C:\\A.DAT"), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(Machine().calls.size(), 3u);
    EXPECT_EQ(Machine().calls[1].name, "GetFileAttributesA");
    // The log keeps the path as the program passed it, not the host path.
    EXPECT_EQ(Machine().calls[1].subject, "C:\\A.DAT");
}

TEST_F(FaultTest, FailedWriteAndCloseStoreNothingAndStillCloseTheHandle) {
    HANDLE file = OpenForWriting("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Both the write and the close fail, yet the close still releases the handle, which is why the
    // later unfailed close reports ERROR_INVALID_HANDLE.
    Machine().failWhen = [](const machine::Machine::Call& call) {
        return call.name == "WriteFile" || call.name == "CloseHandle";
    };
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(file, "abc", 3, &written, nullptr));
    // The count starts at 99, so reading back zero proves the failed write sets it.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    // Nothing from the failed write reaches the host file, which CREATE_ALWAYS left empty.
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "");
    Machine().failWhen = nullptr;
    EXPECT_FALSE(CloseHandle(file)); // already closed
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(DeleteFileA("C:\\A.DAT"));
}

TEST_F(FaultTest, FullDiskTakesWhatFitsThenRefusesEveryByte) {
    // The disk fills after five bytes in all. The write of three fits, the write of four stores
    // two and fails with ERROR_DISK_FULL, and any later write stores nothing.
    Machine().diskFullAfter = 5;
    HANDLE file = OpenForWriting("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    EXPECT_FALSE(WriteFile(file, "defg", 4, &written, nullptr));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_FALSE(WriteFile(file, "h", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "abcde");
    // bytesWritten counts only the bytes stored, while writeSizes logs each request as asked: 3, 4
    // and 1.
    EXPECT_EQ(Machine().bytesWritten, 5u);
    EXPECT_EQ(Machine().writeSizes, (std::vector<DWORD>{3, 4, 1}));
    // The free-space figures do not see it coming.
    ULARGE_INTEGER free{}, total{};
    EXPECT_TRUE(GetDiskFreeSpaceExA("C:", &free, &total, nullptr));
    EXPECT_GT(free.QuadPart, 5u);
}

} // namespace
