/*
 * Checks the emulated drive calls against the machine's drive table. It covers drive type lookup
 * by root or folder, the extended and cluster-based free-space queries, and the errors for
 * unmapped drives and missing folders. It also finds the extended query through LoadLibraryA and
 * GetProcAddress on KERNEL32.DLL. Every test starts from the PlatformTest fixture plus a drive E
 * mapped as a CD-ROM onto a host folder. Tests set drive C's free and total figures directly on
 * Machine() before calling the API, and one test that sets none compares against the host
 * filesystem under DriveC() instead.
 */
#include "tests/unit/platform/platform_fixture.h"

#include <string>

namespace {

class DriveTest : public PlatformTest {
  protected:
    // Runs the base SetUp first so Root() and the machine exist, then creates the host folder
    // before MapDrive points E at it, so the mapped root is a real directory.
    void SetUp() override {
        PlatformTest::SetUp();
        fs::create_directories(Root() / "e");
        Machine().MapDrive('e', Root() / "e", DRIVE_CDROM);
    }
};

TEST_F(DriveTest, DriveTypesComeFromTheTable) {
    // Creates C:\\Game so that the folder case below names an existing directory.
    fs::create_directories(DriveC() / "Game");
    struct Case {
        const char* root;
        UINT type;
    };
    // Drive letters match in either case and with either slash. A bare letter with no colon, an
    // empty string, an unmapped letter such as Q and a folder that does not exist under C all give
    // DRIVE_NO_ROOT_DIR.
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},           {"C:", DRIVE_FIXED},     {"c:/", DRIVE_FIXED},
        {"E:\\", DRIVE_CDROM},           {"e:", DRIVE_CDROM},     {"Q:\\", DRIVE_NO_ROOT_DIR},
        {"C:\\Game", DRIVE_FIXED}, // an existing folder names its drive
        {"C:\\None", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR}, {"C", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
    }
}

TEST_F(DriveTest, ExtendedFreeSpaceFromTheDriveFigures) {
    // With free and total set on the table entry, all three outputs come from those figures, and
    // free-to-caller and total-free both equal the free figure.
    Machine().drives['C'].free = 12345;
    Machine().drives['C'].total = 99999;
    ULARGE_INTEGER freeToCaller{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER totalFree{};
    // The bare drive and the root with a backslash must give identical figures.
    for (const char* root : {"C:", "C:\\"}) {
        ASSERT_TRUE(GetDiskFreeSpaceExA(root, &freeToCaller, &total, &totalFree)) << root;
        EXPECT_EQ(freeToCaller.QuadPart, 12345u);
        EXPECT_EQ(total.QuadPart, 99999u);
        EXPECT_EQ(totalFree.QuadPart, 12345u);
    }
    // The call still succeeds when the optional total and total-free outputs are passed as null.
    EXPECT_TRUE(GetDiskFreeSpaceExA("C:", &freeToCaller, nullptr, nullptr));
}

TEST_F(DriveTest, ExtendedFreeSpaceFromTheHost) {
    ULARGE_INTEGER freeToCaller{};
    ULARGE_INTEGER total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:", &freeToCaller, &total, nullptr));
    // With no figures set, total matches the capacity of the host filesystem holding DriveC(), and
    // free must lie between 1 and that total.
    EXPECT_EQ(total.QuadPart, fs::space(DriveC()).capacity);
    EXPECT_GT(freeToCaller.QuadPart, 0u);
    EXPECT_LE(freeToCaller.QuadPart, total.QuadPart);
}

TEST_F(DriveTest, FreeSpaceOfUnmappedDriveFails) {
    ULARGE_INTEGER freeToCaller{};
    DWORD a = 0, b = 0, c = 0, d = 0;
    // An unmapped letter fails in both the extended and the cluster call with the same
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:", &freeToCaller, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:", &a, &b, &c, &d));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(DriveTest, FreeSpaceOfAFolderIsThatOfItsDrive) {
    // The folder tree and the plain file let the cases tell apart a missing leaf
    // (ERROR_FILE_NOT_FOUND), a missing parent (ERROR_PATH_NOT_FOUND) and a file used as a folder
    // (ERROR_INVALID_NAME).
    fs::create_directories(DriveC() / "GAME" / "DATA");
    std::ofstream(DriveC() / "FILE.TXT") << "x";
    Machine().drives['C'].free = 1 << 20;
    struct Case {
        const char* root;
        bool ok;
        DWORD error;
    };
    const Case cases[] = {
        {"C:\\GAME\\", true, 0},
        {"c:\\game\\data", true, 0},
        {"C:\\NONE\\", false, ERROR_FILE_NOT_FOUND},
        {"C:\\NONE\\BELOW\\", false, ERROR_PATH_NOT_FOUND},
        {"C:\\FILE.TXT\\", false, ERROR_INVALID_NAME},
        {"Q:\\GAME\\", false, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        ULARGE_INTEGER freeToCaller{};
        DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
        // Clears the last error before each call, so a success is seen to leave zero rather than
        // an error carried over from the previous call.
        SetLastError(0);
        EXPECT_EQ(GetDiskFreeSpaceExA(c.root, &freeToCaller, nullptr, nullptr), c.ok) << c.root;
        EXPECT_EQ(GetLastError(), c.error) << c.root;
        SetLastError(0);
        EXPECT_EQ(GetDiskFreeSpaceA(c.root, &sectors, &bytes, &freeClusters, &totalClusters), c.ok)
            << c.root;
        EXPECT_EQ(GetLastError(), c.error) << c.root;
        if (c.ok) {
            EXPECT_EQ(freeToCaller.QuadPart, 1u << 20);
            // The cluster figures must multiply back exactly: sectors per cluster times bytes per
            // sector times free clusters gives 1 << 20 = 1048576.
            EXPECT_EQ(uint64_t{sectors} * bytes * freeClusters, 1u << 20);
        }
    }
}

TEST_F(DriveTest, ExtendedCallCanBeMadeToFail) {
    Machine().drives['C'].free = 4096;
    // Only the extended call is made to fail; the cluster call still answers from the same
    // 4096-byte free figure.
    Machine().diskFreeSpaceExFails = true;
    ULARGE_INTEGER freeToCaller{};
    EXPECT_FALSE(GetDiskFreeSpaceExA("C:", &freeToCaller, nullptr, nullptr));
    DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:", &sectors, &bytes, &freeClusters, &totalClusters));
    EXPECT_EQ(uint64_t{sectors} * bytes * freeClusters, 4096u);
}

TEST_F(DriveTest, ClusterFiguresReproduceTheByteCounts) {
    struct Case {
        uint64_t free;
        uint64_t total;
        uint64_t freeBytes;  // clusters x sectors x bytes for the free count
        uint64_t totalBytes; // ... and for the total
    };
    // Cluster counts are DWORDs, so they cap at 0xFFFFFFFF. With 1000 free bytes, only an 8-byte
    // cluster hits 1000 exactly, and 64 GiB / 8 = 2^33 clusters exceeds the cap, so the total
    // reads back as 0xFFFFFFFF * 8. With 2^40 + 1 free, an odd count, only 1-byte clusters divide
    // it, and both counts cap.
    const Case cases[] = {
        {0, 64ull << 30, 0, 64ull << 30},
        {1000, 64ull << 30, 1000, 0xFFFFFFFFull * 8}, // 8-byte clusters: total capped
        {3 * 4096, 64ull << 30, 3 * 4096, 64ull << 30},
        {5ull << 30, 1ull << 40, 5ull << 30, 1ull << 40},
        {(1ull << 40) + 1, 2ull << 40, 0xFFFFFFFFull, 0xFFFFFFFFull}, // 1-byte clusters: capped
    };
    for (const Case& c : cases) {
        Machine().drives['C'].free = c.free;
        Machine().drives['C'].total = c.total;
        DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
        ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &totalClusters));
        const uint64_t cluster = uint64_t{sectors} * bytes;
        EXPECT_EQ(cluster * freeClusters, c.freeBytes) << c.free;
        EXPECT_EQ(cluster * totalClusters, c.totalBytes) << c.free;
        // Sectors are 512 or 1 byte, at most 128 per cluster, so the largest cluster allowed is
        // 128 * 512 = 65536 bytes.
        EXPECT_TRUE(bytes == 512 || bytes == 1) << c.free;
        EXPECT_LE(sectors, 128u) << c.free;
    }
}

using FreeSpaceEx = BOOL (*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

TEST_F(DriveTest, ExtendedEntryPointIsFoundInKernel32) {
    Machine().drives['C'].free = 777;
    // The machine counts LoadLibraryA calls, and this single load must count as exactly one.
    HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(Machine().loadLibraryCalls, 1);
    FARPROC entry = GetProcAddress(kernel, "GetDiskFreeSpaceExA");
    ASSERT_NE(entry, nullptr);
    ULARGE_INTEGER freeToCaller{};
    // FARPROC is cast through a plain void function pointer before the cast to the real signature,
    // then called the way a run-time lookup would call it.
    EXPECT_TRUE(reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void (*)()>(entry))(
        "C:", &freeToCaller, nullptr, nullptr));
    EXPECT_EQ(freeToCaller.QuadPart, 777u);
    EXPECT_EQ(GetProcAddress(kernel, "NoSuchCall"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // With the extended entry switched off, GetProcAddress returns null for it, while FreeLibrary
    // still succeeds and is counted.
    Machine().diskFreeSpaceExPresent = false;
    EXPECT_EQ(GetProcAddress(kernel, "GetDiskFreeSpaceExA"), nullptr);
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_EQ(Machine().freeLibraryCalls, 1);
}

TEST_F(DriveTest, OtherModulesAreNotFound) {
    // Any module other than KERNEL32.DLL fails with ERROR_MOD_NOT_FOUND and does not count as a
    // load.
    EXPECT_EQ(LoadLibraryA("user32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(Machine().loadLibraryCalls, 0);
}

} // namespace
