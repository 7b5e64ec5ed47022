// GetFileAttributesA, SetFileAttributesA and SetFileTime.
#include "tests/e2e/conformance/conformance.h"

namespace conformance {
namespace {

// The state of the path before a call. NoParent makes nothing and names "e" below a folder "none"
// that does not exist.
enum class Entry { Nothing, File, ReadOnlyFile, Folder, NoParent };

// Lays out "e" (or "none/e" for NoParent) and returns its relative path.
std::string LayOut(Entry entry) {
    switch (entry) {
    case Entry::Nothing:
        break;
    case Entry::File:
        PutFile("e", "abc");
        break;
    case Entry::ReadOnlyFile:
        PutFile("e", "abc");
        // Read-only is set on the host, outside the calls under test, so the read-only attribute
        // is the starting state that the call meets.
        SetHostReadOnly("e", true);
        break;
    case Entry::Folder:
        MakeFolder("e");
        break;
    case Entry::NoParent:
        // Returns before the common "e", and creates neither "none" nor its entry.
        return "none/e";
    }
    return "e";
}

std::string Attributes(const std::string& relative) {
    // Seeding the last error with 0xDEAD shows whether a failing call set an error of its own.
    SetLastError(0xDEAD);
    const DWORD attributes = GetFileAttributesA(WinPath(relative).c_str());
    // The error is appended only for INVALID_FILE_ATTRIBUTES, so a successful lookup prints the
    // attribute bits alone.
    return Hex(attributes) + (attributes == INVALID_FILE_ATTRIBUTES ? "," + LastError() : "");
}

struct GetCase {
    const char* name;
    Entry entry;
    const char* suffix; // appended to the Windows path
};

// Each entry is run on a freshly cleared scratch folder by RunAttributes. The suffix "\\" ends the
// folder's path with a backslash.
const GetCase GetCases[] = {
    {"get-file", Entry::File, ""},
    {"get-read-only-file", Entry::ReadOnlyFile, ""},
    {"get-folder", Entry::Folder, ""},
    {"get-folder-trailing-backslash", Entry::Folder, "\\"},
    {"get-missing", Entry::Nothing, ""},
    {"get-missing-folder", Entry::NoParent, ""},
    {"get-upper-case-name", Entry::File, "<upper>"},
};

struct SetCase {
    const char* name;
    Entry entry;
    DWORD attributes;
};

const SetCase SetCases[] = {
    {"set-read-only", Entry::File, FILE_ATTRIBUTE_READONLY},
    {"set-read-only-archive", Entry::File, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
    {"set-normal-on-read-only", Entry::ReadOnlyFile, FILE_ATTRIBUTE_NORMAL},
    {"set-archive-on-read-only", Entry::ReadOnlyFile, FILE_ATTRIBUTE_ARCHIVE},
    {"set-normal-on-file", Entry::File, FILE_ATTRIBUTE_NORMAL},
    {"set-normal-on-folder", Entry::Folder, FILE_ATTRIBUTE_NORMAL},
    {"set-missing", Entry::Nothing, FILE_ATTRIBUTE_NORMAL},
    {"set-missing-folder", Entry::NoParent, FILE_ATTRIBUTE_NORMAL},
};

// The gap between the FILETIME epoch and the Unix epoch, in 100 ns ticks; adding it turns ticks
// since 1970 into a FILETIME count.
constexpr long long TicksFrom1601To1970 = 116444736000000000LL;

FILETIME FileTimeOf(long long ticksSince1970) {
    // After the epoch gap is added, the low 32 bits go to dwLowDateTime and the high 32 bits to
    // dwHighDateTime, in FILETIME's member order.
    const auto ticks = static_cast<unsigned long long>(ticksSince1970 + TicksFrom1601To1970);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// 2001-02-03T04:05:06Z, and the same with 0.1234567 seconds more.
constexpr long long Whole = 981173106LL * 10000000;
// 1234567 ticks are 0.1234567 s, so this case shows whether the sub-second part of the write time
// survives on the host.
constexpr long long Fraction = Whole + 1234567;

struct TimeCase {
    const char* name;
    DWORD access;
    long long write; // ticks since 1970; 0: a null pointer; -1: a FILETIME of 0
};

const TimeCase TimeCases[] = {
    {"time-whole-seconds", GENERIC_WRITE, Whole},  {"time-fraction", GENERIC_WRITE, Fraction},
    {"time-null-pointer-keeps", GENERIC_WRITE, 0}, {"time-zero-keeps", GENERIC_WRITE, -1},
    {"time-read-handle", GENERIC_READ, Whole},
};

void RunTimeCase(const TimeCase& c) {
    ClearScratch();
    PutFile("t", "abc");
    // Read before the handle opens, so that "unchanged" compares with the time PutFile left.
    const long long before = HostWriteTime("t");
    HANDLE file = CreateFileA(WinPath("t").c_str(), c.access, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // -1 gives an all-zero FILETIME. The value 0 is still converted here but never passed, because
    // the call below then hands in a null pointer.
    const FILETIME time = c.write == -1 ? FILETIME{0, 0} : FileTimeOf(c.write);
    SetLastError(0xDEAD);
    // Only the last-write time is given; the creation and access times are passed as null.
    const BOOL ok = SetFileTime(file, nullptr, nullptr, c.write == 0 ? nullptr : &time);
    std::string observed = "set=" + std::to_string(ok) + (ok ? "" : "," + LastError());
    CloseHandle(file);
    const long long after = HostWriteTime("t");
    // The host time is printed as raw ticks, so any difference in stored precision between
    // platforms shows in this line.
    observed += after == before ? " unchanged" : " write=" + std::to_string(after);
    Print("attributes", c.name, observed);
}

} // namespace

void RunAttributes() {
    for (const GetCase& c : GetCases) {
        ClearScratch();
        std::string relative = LayOut(c.entry);
        // "<upper>" replaces the path with "E" while the file on disk is "e", which tests whether
        // the lookup ignores case.
        if (std::string(c.suffix) == "<upper>") {
            relative = "E";
        } else {
            relative += c.suffix;
        }
        const std::string observed = Attributes(relative);
        if (c.entry == Entry::ReadOnlyFile) {
            // After the lookup the file is made writable again, so no read-only entry is left in
            // scratch for the next case.
            SetHostReadOnly("e", false);
        }
        Print("attributes", c.name, observed);
    }
    for (const SetCase& c : SetCases) {
        ClearScratch();
        const std::string relative = LayOut(c.entry);
        SetLastError(0xDEAD);
        // The table's attributes are applied through the call under test, and the line then reads
        // them back with GetFileAttributesA.
        const BOOL ok = SetFileAttributesA(WinPath(relative).c_str(), c.attributes);
        const std::string result = "set=" + std::to_string(ok) + (ok ? "" : "," + LastError());
        Print("attributes", c.name, result + " now=" + Attributes(relative));
        if (ok) {
            // Reset only after a success, so a file the call made read-only does not stay
            // read-only for the next case.
            SetFileAttributesA(WinPath(relative).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    for (const TimeCase& c : TimeCases) {
        RunTimeCase(c);
    }
    SetLastError(0xDEAD);
    const FILETIME time = FileTimeOf(Whole);
    // A null handle with a valid time. Unlike the table cases, the error is printed whether or not
    // the call succeeds.
    const BOOL ok = SetFileTime(nullptr, nullptr, nullptr, &time);
    Print("attributes", "time-null-handle", "set=" + std::to_string(ok) + "," + LastError());
}

} // namespace conformance
