/*
 * Computes, and puts into words, the memory an update takes at once: the package's bytes plus the
 * largest compressed member decoded. SizeOfPackage opens a built package's directory and hands its
 * entries to SizeOfUpdate. UpdateSizeText words the figures, and UpdateSizeRefusal wraps them in a
 * refusal when they pass LargestUpdateBytes.
 */
#include "tools/fa2/package/update_size.h"

#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"

#include <cstdio>
#include <memory>

namespace {

std::string Bytes(uint64_t count) {
    std::string text = std::to_string(count);
    text += " bytes";
    return text;
}

// The exact count and, for the reader, the MiB: "1073741824 bytes (1024.0
// MiB)".
std::string BytesAndMiB(uint64_t count) {
    char mib[32];
    // Example: 1073741824 bytes gives " (1024.0 MiB)".
    std::snprintf(mib, sizeof mib, " (%.1f MiB)", static_cast<double>(count) / (1 << 20));
    return Bytes(count) + mib;
}

} // namespace

UpdateSize SizeOfUpdate(uint64_t packageBytes, std::span<const PackageEntry> entries) {
    UpdateSize size;
    size.packageBytes = packageBytes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackageEntry& entry = entries[i];
        // Only compressed members count, since stored ones are written from the image itself. The
        // strict comparison keeps the first of equal sizes.
        if ((entry.EntryFlags & MemberCompressed) != 0 && entry.Size > size.largestDecoded) {
            size.largestDecoded = entry.Size;
            size.largestLabel = MemberLabel(entry, i);
        }
    }
    return size;
}

UpdateSize SizeOfPackage(std::span<const uint8_t> package) {
    // OpenPackage takes a DWORD length, so a larger buffer is not opened and counts its bytes
    // alone.
    if (package.size() > UINT32_MAX) {
        return {package.size(), 0, {}};
    }
    PackageOpenResult opened;
    const std::unique_ptr<PackageHeader, DirectoryFree> directory(
        OpenPackage(package.data(), static_cast<DWORD>(package.size()), &opened));
    if (directory == nullptr) {
        return {package.size(), 0, {}};
    }
    return SizeOfUpdate(package.size(), {PackageEntries(directory.get()), directory->EntryCount});
}

std::string UpdateSizeText(const UpdateSize& size) {
    std::string text = std::string("the program holds ") + (size.upTo ? "up to " : "") +
                       BytesAndMiB(size.Held()) + " at once: the package's " +
                       (size.upTo ? "at most " : "") + Bytes(size.packageBytes);
    if (size.largestDecoded != 0) {
        text += " and the largest compressed member, " + size.largestLabel + ", decoded (" +
                Bytes(size.largestDecoded) + ")";
    }
    if (size.upTo) {
        text += " (the files as they are; compressing them can make the package smaller)";
    }
    return text;
}

std::string UpdateSizeRefusal(const UpdateSize& size) {
    // Example: a 1 GiB package with a 600 MiB largest member holds 1624 MiB, beyond 1536 MiB, so
    // it is refused; exactly 1536 MiB passes.
    if (size.Held() <= LargestUpdateBytes) {
        return {};
    }
    return UpdateSizeText(size) + ", beyond the " + BytesAndMiB(LargestUpdateBytes) +
           " that a 32-bit UPDATE.EXE can load and apply (docs/performance.md); nothing written. "
           "Split the update into smaller ones";
}
