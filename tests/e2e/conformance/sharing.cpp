// Share modes: a second CreateFileA (or DeleteFileA) while a first handle
// to the same file is open, with the accesses and share modes the program
// uses (reading shared for reading, writing unshared).
#include "tests/e2e/conformance/conformance.h"

namespace conformance {
namespace {

// One pair of calls: a first CreateFileA kept open, then a second CreateFileA or DeleteFileA on
// the same file.
struct ShareCase {
    const char* name;
    DWORD firstAccess;
    DWORD firstShare;
    DWORD secondAccess; // 0 with deleteSecond: the second call is DeleteFileA
    DWORD secondShare;
    DWORD secondDisposition;
    bool deleteSecond;
};

const ShareCase ShareCases[] = {
    {"read-shared-then-read-shared", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ,
     OPEN_EXISTING, false},
    {"read-shared-then-read-unshared", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0,
     OPEN_EXISTING, false},
    {"read-shared-then-write", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, 0, OPEN_EXISTING,
     false},
    {"read-shared-then-create", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, 0, CREATE_ALWAYS,
     false},
    {"read-unshared-then-read-shared", GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ,
     OPEN_EXISTING, false},
    {"write-unshared-then-read-shared", GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ,
     OPEN_EXISTING, false},
    {"write-unshared-then-create", GENERIC_WRITE, 0, GENERIC_WRITE, 0, CREATE_ALWAYS, false},
    {"write-shared-read-then-read-shared", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ,
     FILE_SHARE_READ, OPEN_EXISTING, false},
    {"read-shared-then-delete", GENERIC_READ, FILE_SHARE_READ, 0, 0, 0, true},
    {"write-unshared-then-delete", GENERIC_WRITE, 0, 0, 0, 0, true},
};

// Each case starts from a fresh 10-byte file. If the first open fails, only that failure is
// printed.
void RunShareCase(const ShareCase& c) {
    ClearScratch();
    PutFile("f.dat", "0123456789");
    const std::string path = WinPath("f.dat");
    HANDLE first = CreateFileA(path.c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (first == INVALID_HANDLE_VALUE) {
        Print("sharing", c.name, "first open failed " + LastError());
        return;
    }
    std::string observed;
    // The 0xDEAD marker makes a last error that the failing call left unchanged show as err=57005.
    SetLastError(0xDEAD);
    if (c.deleteSecond) {
        const BOOL ok = DeleteFileA(path.c_str());
        // Prints delete=1 on success, or 0 followed by the error.
        observed = "delete=" + std::to_string(ok) + (ok ? "" : " " + LastError());
    } else {
        HANDLE second = CreateFileA(path.c_str(), c.secondAccess, c.secondShare, nullptr,
                                    c.secondDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        observed = second == INVALID_HANDLE_VALUE ? "second=fail " + LastError() : "second=ok";
        if (second != INVALID_HANDLE_VALUE) {
            CloseHandle(second);
        }
    }
    // The first handle is closed before the final check. After a successful delete, that check
    // shows whether the file can still be opened.
    CloseHandle(first);
    // Once every handle is closed, an unshared open succeeds again.
    HANDLE again = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    observed += again == INVALID_HANDLE_VALUE ? " reopen=fail " + LastError() : " reopen=ok";
    if (again != INVALID_HANDLE_VALUE) {
        CloseHandle(again);
    }
    Print("sharing", c.name, observed);
}

} // namespace

// Each case clears the scratch folder itself, so cases do not depend on each other.
void RunSharing() {
    for (const ShareCase& c : ShareCases) {
        RunShareCase(c);
    }
}

} // namespace conformance
