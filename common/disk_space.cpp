// The free space of a drive, through GetDiskFreeSpaceExA where the platform
// has it and the older cluster counts otherwise.
#include "common/services.h"

GetDiskFreeSpaceExA_t DiskFreeSpaceExEntry = nullptr;

// GetProcAddress gives a generic entry point; the detour through a function
// type without parameters is the conversion the compilers accept silently.
static GetDiskFreeSpaceExA_t AsDiskFreeSpaceEx(FARPROC entry) {
    return reinterpret_cast<GetDiskFreeSpaceExA_t>(reinterpret_cast<void (*)()>(entry));
}

int QueryDiskSpace(const char* root, ULONGLONG* freeToCaller, ULONGLONG* totalBytes,
                   ULONGLONG* totalFree) {
    HMODULE loaded = nullptr;
    if (DiskFreeSpaceExEntry == nullptr) {
        loaded = LoadLibraryA("kernel32.dll");
        if (loaded != nullptr) {
            DiskFreeSpaceExEntry = AsDiskFreeSpaceEx(GetProcAddress(loaded, "GetDiskFreeSpaceExA"));
        }
    }

    int result = 0;
    if (DiskFreeSpaceExEntry != nullptr) {
        ULARGE_INTEGER caller, total, allFree;
        result = DiskFreeSpaceExEntry(root, &caller, &total, totalFree ? &allFree : nullptr);
        if (result) {
            *freeToCaller = caller.QuadPart;
            *totalBytes = total.QuadPart;
            if (totalFree) {
                *totalFree = allFree.QuadPart;
            }
        }
    }
    if (!result) {
        DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
        result = GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                   &totalClusters);
        if (result) {
            DWORD bytesPerCluster = sectorsPerCluster * bytesPerSector;
            *freeToCaller = ULONGLONG{freeClusters} * bytesPerCluster;
            *totalBytes = ULONGLONG{totalClusters} * bytesPerCluster;
            if (totalFree) {
                *totalFree = *freeToCaller;
            }
        }
    }

    if (loaded != nullptr) {
        FreeLibrary(loaded);
    }
    return result;
}
