/*
 * Exercises the emulated file calls on drive C against the host files under DriveC(). It covers
 * handle reads and writes, file pointers and sizes, open failures and share modes, attributes and
 * the read-only bit, delete and move, file times, and cleanup of handles on Reset. Paths are given
 * in Windows form and match host names regardless of case, as the lower-case opens of upper-case
 * files show. Tests prepare files with WriteHostFile, call the API, then inspect the host with
 * ReadHostFile, fs and stat, so each expectation ties an API result to what lands on disk.
 */
#include "tests/unit/platform/platform_fixture.h"

#include <sys/stat.h>

#include <string>

namespace {

using FileTest = PlatformTest;

// Write access, no sharing, creating or truncating: while this handle is open, any second open of
// the same file conflicts.
HANDLE OpenForWriting(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Opens only an existing file, and lets other handles read it too.
HANDLE OpenForReading(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Counts this process's open descriptors by listing /proc/self/fd. The iterator holds one
// descriptor of its own while listing, which cancels out because every count includes it.
int OpenDescriptors() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(FileTest, WrittenBytesReadBackWithPositionAndSize) {
    HANDLE file = OpenForWriting("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // Ten bytes written, then a read from offset 4, gives the last six, "456789".
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_TRUE(CloseHandle(file));

    file = OpenForReading("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD high = 99;
    // A size under 4 GiB fits in the low DWORD, so the high part is set to zero, overwriting the
    // 99.
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);
    // SetFilePointer returns the low part of the new position, here 4.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    char data[100] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, data, sizeof data, &read, nullptr));
    EXPECT_EQ(std::string(data, read), "456789");
    EXPECT_TRUE(ReadFile(file, data, sizeof data, &read, nullptr)); // at the end: no bytes
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // Closing removes the handle, so closing it again fails.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, NegativePositionIsRefused) {
    WriteHostFile(DriveC() / "A.DAT", "abc");
    HANDLE file = OpenForReading("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Without a high part the distance is signed: 0x80000000 is negative.
    EXPECT_EQ(SetFilePointer(file, INT32_MIN, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    LONG high = 0;
    // With a high part of 0, the same low value is read as unsigned, a forward distance of
    // 2147483648 bytes. The seek past the end of a three-byte file succeeds, returning that low
    // part and leaving high at 0.
    EXPECT_EQ(SetFilePointer(file, INT32_MIN, &high, FILE_BEGIN), 0x80000000u);
    EXPECT_EQ(high, 0);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, OpenFailuresSayWhatIsMissing) {
    fs::create_directories(DriveC() / "Folder");
    struct Case {
        const char* path;
        bool write;
        DWORD error;
    };
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND, and a missing folder on the
    // way gives ERROR_PATH_NOT_FOUND for reading and for creating. Opening a folder as a file
    // gives ERROR_ACCESS_DENIED in either mode.
    const Case cases[] = {
        {"C:\\NONE.DAT", false, ERROR_FILE_NOT_FOUND},
        {"C:\\NoFolder\\A.DAT", false, ERROR_PATH_NOT_FOUND},
        {"C:\\NoFolder\\A.DAT", true, ERROR_PATH_NOT_FOUND},
        {"C:\\Folder", false, ERROR_ACCESS_DENIED},
        {"C:\\Folder", true, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Cleared before each open so every case's error is its own.
        SetLastError(0);
        EXPECT_EQ(c.write ? OpenForWriting(c.path) : OpenForReading(c.path), INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // Creating a file inside a missing folder must not create the folder.
    EXPECT_FALSE(fs::exists(DriveC() / "NoFolder"));
}

TEST_F(FileTest, ReplacingAnExistingFileSaysSo) {
    HANDLE file = OpenForWriting("C:\\A.DAT");
    // A CREATE_ALWAYS open that creates the file leaves ERROR_SUCCESS, while reopening an existing
    // file succeeds but sets ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(file));
    file = OpenForWriting("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, HandlesRefuseTheAccessTheyWereNotOpenedFor) {
    WriteHostFile(DriveC() / "A.DAT", "abc");
    HANDLE reading = OpenForReading("C:\\A.DAT");
    // Starts at 7 to show that a refused write resets the count to zero.
    DWORD count = 7;
    EXPECT_FALSE(WriteFile(reading, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(CloseHandle(reading));

    HANDLE writing = OpenForWriting("C:\\B.DAT");
    char data[4];
    EXPECT_FALSE(ReadFile(writing, data, sizeof data, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(writing));
    // The refused write left the content of the read-opened file intact.
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "abc");
}

TEST_F(FileTest, SecondOpenMustFitTheShareModeOfTheFirst) {
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare, secondDisposition;
        bool secondOpens;
    };
    // The second open must ask only for access the first shared, and must itself share whatever
    // access the first holds. So a reader shared for reading accepts another sharing reader, but
    // not one that shares nothing, nor any writer. A first handle that shares nothing, or that
    // holds write access, blocks the reader.
    const Case cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, OPEN_EXISTING, false},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, 0, OPEN_EXISTING, false},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, 0, CREATE_ALWAYS, false},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false},
        {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false},
    };
    for (const Case& c : cases) {
        WriteHostFile(DriveC() / "A.DAT", "abc");
        HANDLE first = CreateFileA("C:\\A.DAT", c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Opens the same file by a lower-case name, so sharing is checked per file and not per
        // spelling.
        HANDLE second = CreateFileA("C:\\a.dat", c.secondAccess, c.secondShare, nullptr,
                                    c.secondDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
            << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/"
            << c.secondShare;
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            // A refused open must not have truncated the file, which matters for the CREATE_ALWAYS
            // row.
            EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "abc");
        } else {
            EXPECT_TRUE(CloseHandle(second));
        }
        EXPECT_TRUE(CloseHandle(first));
        // Once both handles close, a fresh unshared write open must work, so the refused open left
        // no share state behind.
        HANDLE again = OpenForWriting("C:\\A.DAT");
        EXPECT_NE(again, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(CloseHandle(again));
    }
}

TEST_F(FileTest, OpenFilesCannotBeDeletedOrRenamed) {
    WriteHostFile(DriveC() / "A.DAT", "abc");
    WriteHostFile(DriveC() / "B.DAT", "new");
    // While A.DAT is open for reading, deleting it or moving it away fails with
    // ERROR_SHARING_VIOLATION, and moving another file over it fails with ERROR_ACCESS_DENIED.
    // Once it is closed, both work.
    HANDLE file = OpenForReading("C:\\A.DAT");
    EXPECT_FALSE(DeleteFileA("C:\\A.DAT"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Replacing an open file is refused as access denied, as Wine does.
    EXPECT_FALSE(MoveFileExA("C:\\B.DAT", "C:\\A.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadHostFile(DriveC() / "B.DAT"), "new");
    EXPECT_FALSE(MoveFileExA("C:\\A.DAT", "C:\\C.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "abc");
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(MoveFileExA("C:\\B.DAT", "C:\\A.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileA("C:\\A.DAT"));
}

TEST_F(FileTest, WritesToTheNamedFileFailOnDemand) {
    fs::create_directories(DriveC() / "Game");
    // The failing name is upper case while the open uses mixed case, so the match ignores case.
    // Only writes to that file fail, with ERROR_DISK_FULL and zero written; its open and close
    // still succeed.
    Machine().failWritesTo = "C:\\GAME\\A.DAT";
    HANDLE failing = OpenForWriting("C:\\Game\\a.dat");
    ASSERT_NE(failing, INVALID_HANDLE_VALUE);
    DWORD written = 5;
    EXPECT_FALSE(WriteFile(failing, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_TRUE(CloseHandle(failing));

    HANDLE other = OpenForWriting("C:\\Game\\b.dat");
    EXPECT_TRUE(WriteFile(other, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(CloseHandle(other));
}

TEST_F(FileTest, AttributesOfFilesFoldersAndMissingNames) {
    WriteHostFile(DriveC() / "Game" / "A.DAT", "a");
    struct Case {
        const char* path;
        DWORD attributes;
        DWORD error;
    };
    // A plain file reports FILE_ATTRIBUTE_ARCHIVE. A folder, with or without a trailing backslash,
    // and the drive root report FILE_ATTRIBUTE_DIRECTORY. Missing names split into file and path
    // errors as the open failures do.
    const Case cases[] = {
        {"C:\\Game\\A.DAT", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"C:\\Game", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\Game\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\Game\\NONE.DAT", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\None\\A.DAT", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST_F(FileTest, ReadOnlyFilesAreProtectedAsOnWindows) {
    WriteHostFile(DriveC() / "A.DAT", "keep");
    WriteHostFile(DriveC() / "B.DAT", "other");
    // Setting FILE_ATTRIBUTE_READONLY clears the host write permission, and reading the attributes
    // back adds ARCHIVE.
    ASSERT_TRUE(SetFileAttributesA("C:\\A.DAT", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(HostReadOnly(DriveC() / "A.DAT"));
    EXPECT_EQ(GetFileAttributesA("C:\\A.DAT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    // A read-only file refuses overwriting, deletion and replacement by a move, each with
    // ERROR_ACCESS_DENIED, and both files keep their content.
    EXPECT_EQ(OpenForWriting("C:\\A.DAT"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileA("C:\\A.DAT"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExA("C:\\B.DAT", "C:\\A.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "keep");
    EXPECT_EQ(ReadHostFile(DriveC() / "B.DAT"), "other");

    HANDLE reading = OpenForReading("C:\\A.DAT"); // reading is still allowed
    EXPECT_NE(reading, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(reading));

    // FILE_ATTRIBUTE_NORMAL restores the host write bit, after which the file reports only ARCHIVE
    // and opens for writing again.
    ASSERT_TRUE(SetFileAttributesA("C:\\A.DAT", FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(HostReadOnly(DriveC() / "A.DAT"));
    EXPECT_EQ(GetFileAttributesA("C:\\A.DAT"), FILE_ATTRIBUTE_ARCHIVE);
    HANDLE writing = OpenForWriting("C:\\A.DAT");
    EXPECT_NE(writing, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(writing));
}

TEST_F(FileTest, HostFileWithoutOwnerWriteBitIsReadOnly) {
    WriteHostFile(DriveC() / "A.DAT", "a");
    // Read-only is read from the host owner write bit, so removing that bit outside the API is
    // enough for the attribute to show.
    fs::permissions(DriveC() / "A.DAT", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(GetFileAttributesA("C:\\A.DAT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileTest, SetAttributesOfMissingFileFails) {
    EXPECT_FALSE(SetFileAttributesA("C:\\NONE.DAT", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, DeleteFileRemovesFilesOnly) {
    WriteHostFile(DriveC() / "A.DAT", "a");
    fs::create_directories(DriveC() / "Folder");
    // Deletes through a lower-case name. A second delete finds nothing, and a folder is refused
    // with ERROR_ACCESS_DENIED and left in place.
    EXPECT_TRUE(DeleteFileA("C:\\a.dat"));
    EXPECT_FALSE(fs::exists(DriveC() / "A.DAT"));
    EXPECT_FALSE(DeleteFileA("C:\\A.DAT"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA("C:\\Folder"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(DriveC() / "Folder"));
}

TEST_F(FileTest, MoveReplacesOnlyWhenAsked) {
    WriteHostFile(DriveC() / "NEW.TMP", "new");
    WriteHostFile(DriveC() / "A.DAT", "old");
    // Flags of 0 refuse an existing target with ERROR_ALREADY_EXISTS and keep its content.
    // MOVEFILE_REPLACE_EXISTING replaces the target and removes the source, and a missing source
    // fails even with that flag.
    EXPECT_FALSE(MoveFileExA("C:\\NEW.TMP", "C:\\A.DAT", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "old");

    EXPECT_TRUE(MoveFileExA("C:\\NEW.TMP", "C:\\A.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHostFile(DriveC() / "A.DAT"), "new");
    EXPECT_FALSE(fs::exists(DriveC() / "NEW.TMP"));

    EXPECT_FALSE(MoveFileExA("C:\\NEW.TMP", "C:\\B.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// 2001-02-03 04:05:06.5 UTC as a FILETIME (100 ns units since 1601).
constexpr uint64_t Ticks = 981173106ull * 10000000ull + 5000000ull + 116444736000000000ull;
// Splits the tick count into the low and high DWORDs of a FILETIME. Ticks is 981173106.5 seconds
// in 100 ns units plus the 116444736000000000 ticks between the FILETIME and Unix epochs, so the
// host should read tv_sec 981173106 and tv_nsec 500000000.
constexpr FILETIME Stamp{static_cast<DWORD>(Ticks & 0xFFFFFFFFu), static_cast<DWORD>(Ticks >> 32)};

TEST_F(FileTest, FileTimesBecomeHostTimes) {
    HANDLE file = OpenForWriting("C:\\A.DAT");
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    // All three times are set to Stamp, and stat then checks the access and modification times.
    EXPECT_TRUE(SetFileTime(file, &Stamp, &Stamp, &Stamp));
    EXPECT_TRUE(CloseHandle(file));
    struct stat status {};
    ASSERT_EQ(::stat((DriveC() / "A.DAT").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 981173106);
    EXPECT_EQ(status.st_mtim.tv_nsec, 500000000);
    EXPECT_EQ(status.st_atim.tv_sec, 981173106);
    EXPECT_EQ(status.st_atim.tv_nsec, 500000000);
}

TEST_F(FileTest, MissingOrZeroFileTimesLeaveTheTimeAlone) {
    HANDLE file = OpenForWriting("C:\\A.DAT");
    ASSERT_TRUE(SetFileTime(file, nullptr, &Stamp, &Stamp));
    const FILETIME zero{0, 0};
    // Adding one to the high DWORD moves the time 2^32 ticks later, about 429.5 seconds. Both host
    // times ending equal and above the stamp shows each time was changed only by a non-zero value,
    // and left alone by zero or null.
    const FILETIME later{Stamp.dwLowDateTime, Stamp.dwHighDateTime + 1};
    EXPECT_TRUE(SetFileTime(file, nullptr, &zero, &later));   // access time stays
    EXPECT_TRUE(SetFileTime(file, nullptr, &later, nullptr)); // write time stays
    EXPECT_TRUE(CloseHandle(file));
    struct stat status {};
    ASSERT_EQ(::stat((DriveC() / "A.DAT").c_str(), &status), 0);
    EXPECT_GT(status.st_mtim.tv_sec, 981173106);
    EXPECT_GT(status.st_atim.tv_sec, 981173106);
    EXPECT_EQ(status.st_mtim.tv_sec, status.st_atim.tv_sec);
}

TEST_F(FileTest, ResetClosesTheHandlesTheProgramLeaked) {
    // The open handle holds exactly one host descriptor. Reset closes it and invalidates the
    // handle, so a later CloseHandle fails.
    const int before = OpenDescriptors();
    HANDLE file = OpenForWriting("C:\\A.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    Machine().Reset();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(CloseHandle(file));
}

} // namespace
