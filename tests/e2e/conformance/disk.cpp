// GetDiskFreeSpaceA and GetDiskFreeSpaceExA on the drive of the scratch
// folder. The figures depend on the disk, so the lines print how they
// relate: success, free within total, and the clusters of the older call
// against the bytes of the newer.
#include "tests/e2e/conformance/conformance.h"

namespace conformance {
namespace {

bool PowerOfTwo(DWORD value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

struct RootCase {
    const char* name;
    std::string (*root)();
};

const RootCase RootCases[] = {
    {"drive-root", [] { return ScratchDriveRoot(); }},
    {"drive-without-backslash", [] { return ScratchDriveRoot().substr(0, 2); }},
    {"folder-on-drive", [] { return WinPath("") + "\\"; }},
    {"missing-drive", [] { return MissingDriveRoot(); }},
    {"missing-folder", [] { return WinPath("missing") + "\\"; }},
    {"missing-folder-below-missing", [] { return WinPath("missing/below") + "\\"; }},
    {"file-on-drive", [] { return WinPath("file.txt") + "\\"; }},
};

void RunRootCase(const RootCase& c) {
    const std::string root = c.root();
    ULARGE_INTEGER caller{}, total{}, totalFree{};
    SetLastError(0xDEAD);
    const BOOL ex = GetDiskFreeSpaceExA(root.c_str(), &caller, &total, &totalFree);
    std::string observed = "ex=" + std::to_string(ex);
    if (ex) {
        observed += " total>0:" + YesNo(total.QuadPart > 0) +
                    " caller<=totalFree:" + YesNo(caller.QuadPart <= totalFree.QuadPart) +
                    " totalFree<=total:" + YesNo(totalFree.QuadPart <= total.QuadPart);
    } else {
        observed += "," + LastError();
    }
    DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    SetLastError(0xDEAD);
    const BOOL old =
        GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeClusters, &totalClusters);
    observed += " old=" + std::to_string(old);
    if (old) {
        const unsigned long long cluster = 1ull * sectors * bytes;
        observed += " sectors-pow2:" + YesNo(PowerOfTwo(sectors)) +
                    " bytes-pow2:" + YesNo(PowerOfTwo(bytes)) +
                    " free<=total:" + YesNo(freeClusters <= totalClusters);
        if (ex) {
            // The older call describes at most the caller's free bytes, in
            // whole clusters (less when its counts are capped at 32 bits);
            // others may free space on the disk between the two calls, so
            // the free figures are compared within 1% of the total.
            const unsigned long long slack = total.QuadPart / 100;
            observed +=
                " old-free<=ex-free:" + YesNo(cluster * freeClusters <= caller.QuadPart + slack) +
                " old-total<=ex-total:" + YesNo(cluster * totalClusters <= total.QuadPart);
        }
    } else {
        observed += "," + LastError();
    }
    Print("disk", c.name, observed);
}

} // namespace

void RunDisk() {
    PutFile("file.txt", "abc");
    for (const RootCase& c : RootCases) {
        RunRootCase(c);
    }
    // The program asks for the total free bytes only sometimes.
    ULARGE_INTEGER caller{}, total{};
    const BOOL ok = GetDiskFreeSpaceExA(ScratchDriveRoot().c_str(), &caller, &total, nullptr);
    Print("disk", "ex-without-total-free", "ex=" + std::to_string(ok));
}

} // namespace conformance
