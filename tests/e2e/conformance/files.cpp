// CreateFileA with the dispositions and accesses the program uses, then
// ReadFile, WriteFile, SetFilePointer and GetFileSize on open handles.
#include "tests/e2e/conformance/conformance.h"

namespace conformance {
namespace {

// What lies at the opened path before the call.
enum class Before { Nothing, File, ReadOnlyFile, Folder, NoParent };

// The path is "f.dat", or "none/f.dat" for NoParent. The file is laid out per before and opened
// once with these access, share and disposition values.
struct OpenCase {
    const char* name;
    Before before;
    DWORD access;
    DWORD share;
    DWORD disposition;
};

constexpr DWORD ReadWrite = GENERIC_READ | GENERIC_WRITE;

const OpenCase OpenCases[] = {
    {"open-read-existing", Before::File, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
    {"open-read-missing", Before::Nothing, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
    {"open-read-missing-folder", Before::NoParent, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
    {"open-read-folder", Before::Folder, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
    {"open-read-read-only", Before::ReadOnlyFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
    {"open-write-existing", Before::File, GENERIC_WRITE, 0, OPEN_EXISTING},
    {"open-write-read-only", Before::ReadOnlyFile, GENERIC_WRITE, 0, OPEN_EXISTING},
    {"open-read-write-existing", Before::File, ReadWrite, 0, OPEN_EXISTING},
    {"create-write-new", Before::Nothing, GENERIC_WRITE, 0, CREATE_ALWAYS},
    {"create-write-existing", Before::File, GENERIC_WRITE, 0, CREATE_ALWAYS},
    {"create-write-read-only", Before::ReadOnlyFile, GENERIC_WRITE, 0, CREATE_ALWAYS},
    {"create-write-folder", Before::Folder, GENERIC_WRITE, 0, CREATE_ALWAYS},
    {"create-write-missing-folder", Before::NoParent, GENERIC_WRITE, 0, CREATE_ALWAYS},
    {"create-read-existing", Before::File, GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS},
    {"create-read-write-new", Before::Nothing, ReadWrite, 0, CREATE_ALWAYS},
};

void RunOpenCase(const OpenCase& c) {
    ClearScratch();
    std::string target = "f.dat";
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::File:
        // Ten known bytes, so "after" shows whether CREATE_ALWAYS emptied the file or left it as
        // it was.
        PutFile(target, "0123456789");
        break;
    case Before::ReadOnlyFile:
        PutFile(target, "0123456789");
        SetHostReadOnly(target, true);
        break;
    case Before::Folder:
        MakeFolder(target);
        break;
    case Before::NoParent:
        // Nothing is created; the folder "none" stays missing.
        target = "none/f.dat";
        break;
    }
    // 0xDEAD is seeded so that a successful open that sets no error still prints a recognizable
    // value.
    SetLastError(0xDEAD);
    HANDLE file = CreateFileA(WinPath(target).c_str(), c.access, c.share, nullptr, c.disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string observed;
    if (file == INVALID_HANDLE_VALUE) {
        observed = "fail " + LastError();
    } else {
        // CREATE_ALWAYS reports in the last error whether the file existed.
        observed = "ok " + LastError();
        CloseHandle(file);
    }
    if (c.before == Before::ReadOnlyFile) {
        // The read-only flag is cleared before FileText and the next case, whether or not the open
        // succeeded.
        SetHostReadOnly(target, false);
    }
    Print("files", c.name, observed + " after=" + Escape(FileText(target)));
}

// One step on an open handle; the table runs the steps in order on one file
// and prints what each gives.
enum class Op { Read, Write, Seek, SeekHigh, Size, SizeHigh };

struct IoStep {
    Op op;
    LONG value; // bytes to read or write, or the distance to seek
};

struct IoCase {
    const char* name;
    DWORD access;
    DWORD disposition;
    IoStep steps[4];
    // Only the first stepCount entries of steps run. Unused entries stay zero-initialized and are
    // ignored.
    int stepCount;
};

// Every case starts from "0123456789" (10 bytes). For example, read-part-then-rest reads 4 bytes,
// then asks for 100 and gets the remaining 6.
const IoCase IoCases[] = {
    {"read-whole", GENERIC_READ, OPEN_EXISTING, {{Op::Read, 10}}, 1},
    {"read-part-then-rest", GENERIC_READ, OPEN_EXISTING, {{Op::Read, 4}, {Op::Read, 100}}, 2},
    {"read-at-end", GENERIC_READ, OPEN_EXISTING, {{Op::Read, 10}, {Op::Read, 5}}, 2},
    {"read-zero-bytes", GENERIC_READ, OPEN_EXISTING, {{Op::Read, 0}}, 1},
    {"read-on-write-handle", GENERIC_WRITE, OPEN_EXISTING, {{Op::Read, 4}}, 1},
    {"write-on-read-handle", GENERIC_READ, OPEN_EXISTING, {{Op::Write, 4}, {Op::Size, 0}}, 2},
    {"write-over-start", GENERIC_WRITE, OPEN_EXISTING, {{Op::Write, 3}, {Op::Size, 0}}, 2},
    {"create-then-write",
     GENERIC_WRITE,
     CREATE_ALWAYS,
     {{Op::Size, 0}, {Op::Write, 6}, {Op::Size, 0}},
     3},
    {"seek-then-read", GENERIC_READ, OPEN_EXISTING, {{Op::Seek, 6}, {Op::Read, 10}}, 2},
    {"seek-past-end",
     GENERIC_READ,
     OPEN_EXISTING,
     {{Op::Seek, 100}, {Op::Read, 4}, {Op::Size, 0}},
     3},
    {"seek-negative", GENERIC_READ, OPEN_EXISTING, {{Op::Seek, -1}, {Op::Read, 2}}, 2},
    {"seek-high-part", GENERIC_READ, OPEN_EXISTING, {{Op::SeekHigh, 3}, {Op::Read, 2}}, 2},
    {"seek-write-past-end",
     GENERIC_WRITE,
     OPEN_EXISTING,
     {{Op::Seek, 12}, {Op::Write, 2}, {Op::Size, 0}},
     3},
    {"size-high-part", GENERIC_READ, OPEN_EXISTING, {{Op::SizeHigh, 0}}, 1},
};

std::string RunStep(HANDLE file, const IoStep& step) {
    SetLastError(0xDEAD);
    switch (step.op) {
    case Op::Read: {
        char buffer[128] = {};
        // The count is preset to 0xDEAD so a call that never sets it shows that in n.
        DWORD read = 0xDEAD;
        const BOOL ok = ReadFile(file, buffer, static_cast<DWORD>(step.value), &read, nullptr);
        // The bytes are printed only on success. A failed read prints empty brackets whatever
        // value read holds.
        return "read=" + std::to_string(ok) + (ok ? "" : "," + LastError()) +
               ",n=" + std::to_string(read) + ",[" + Escape(std::string(buffer, ok ? read : 0)) +
               "]";
    }
    case Op::Write: {
        DWORD written = 0xDEAD;
        const BOOL ok =
            WriteFile(file, "ABCDEFGH", static_cast<DWORD>(step.value), &written, nullptr);
        return "write=" + std::to_string(ok) + (ok ? "" : "," + LastError()) +
               ",n=" + std::to_string(written);
    }
    case Op::Seek: {
        // With no high part, value is a signed 32-bit distance from the start, so -1 asks for a
        // position before the file.
        const DWORD at = SetFilePointer(file, step.value, nullptr, FILE_BEGIN);
        // INVALID_SET_FILE_POINTER can also be a real low part, so the error is added only when
        // that value comes back.
        return "seek=" + Hex(at) + (at == INVALID_SET_FILE_POINTER ? "," + LastError() : "");
    }
    case Op::SeekHigh: {
        LONG high = 0;
        // Passing a zero high part explicitly turns on the 64-bit form; the call writes the
        // resulting high part back into high.
        const DWORD at = SetFilePointer(file, step.value, &high, FILE_BEGIN);
        return "seek=" + Hex(at) + ",high=" + std::to_string(high) +
               (at == INVALID_SET_FILE_POINTER ? "," + LastError() : "");
    }
    case Op::Size:
        // With no high pointer, only the low 32 bits of the size are reported.
        return "size=" + std::to_string(GetFileSize(file, nullptr));
    case Op::SizeHigh: {
        // high is preset to 0xDEAD so an untouched high part shows as that value.
        DWORD high = 0xDEAD;
        const DWORD size = GetFileSize(file, &high);
        return "size=" + std::to_string(size) + ",high=" + std::to_string(high);
    }
    }
    // Reached only for an Op outside the named members.
    return "?";
}

void RunIoCase(const IoCase& c) {
    ClearScratch();
    PutFile("f.dat", "0123456789");
    // Share is 0. With CREATE_ALWAYS the ten bytes are discarded, so create-then-write starts at
    // size 0.
    HANDLE file = CreateFileA(WinPath("f.dat").c_str(), c.access, 0, nullptr, c.disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // If the open fails, the case prints only that failure and runs no steps.
        Print("io", c.name, "open failed " + LastError());
        return;
    }
    std::string observed;
    for (int i = 0; i < c.stepCount; ++i) {
        // The steps share one handle in order, so each one sees the file position the previous
        // step left.
        observed += (i == 0 ? "" : " ") + RunStep(file, c.steps[i]);
    }
    CloseHandle(file);
    // The file is read back after the handle closes, so it shows what the writes left on disk.
    Print("io", c.name, observed + " after=" + Escape(FileText("f.dat")));
}

} // namespace

void RunFiles() {
    for (const OpenCase& c : OpenCases) {
        RunOpenCase(c);
    }
    for (const IoCase& c : IoCases) {
        RunIoCase(c);
    }
    // Calls on a handle that names nothing.
    SetLastError(0xDEAD);
    char buffer[4];
    DWORD read = 0;
    // A null handle is passed to ReadFile. The error is printed whether or not the call succeeds.
    const BOOL ok = ReadFile(nullptr, buffer, sizeof buffer, &read, nullptr);
    Print("io", "read-null-handle", "read=" + std::to_string(ok) + "," + LastError());
    SetLastError(0xDEAD);
    // GetFileSize on a null handle returns a size; Hex shows it together with the error.
    const DWORD size = GetFileSize(nullptr, nullptr);
    Print("io", "size-null-handle", "size=" + Hex(size) + "," + LastError());
}

} // namespace conformance
