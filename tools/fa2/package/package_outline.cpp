/*
 * Makes outlines: packages with a full directory but stored bytes only for UPDATE.INI, planned
 * from a folder without compressing or cut down from a read package. Both paths fill PackageEntry
 * records and pass them to Assemble, which writes the header, UPDATE.INI's bytes and a plain
 * directory. packageBytes carries the real length, or a folder's upper bound, and SizeOfOutline
 * uses it in place of the outline's own length.
 */
#include "tools/fa2/package/package_outline.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/input_file.h"

#include "archive/extract.h"
#include "archive/format.h"
#include "updater/update_description.h"

#include <algorithm>
#include <cstring>

namespace {

// Header, UPDATE.INI's stored bytes at offset 16 (every other entry has a
// stored size of 0, so that is where the lookup places it), then the entries
// as a plain directory.
std::vector<uint8_t> Assemble(const std::vector<PackageEntry>& entries,
                              const std::vector<uint8_t>& updateIniStored) {
    // The directory begins at the aligned end of UPDATE.INI's bytes, and the vector's zero fill
    // pads the gap. With no UPDATE.INI it begins at AlignedMemberSize of the header alone.
    const PackageHeader header = {PackageMagic, 0,
                                  static_cast<DWORD>(AlignedMemberSize(
                                      sizeof(PackageHeader) + uint64_t{updateIniStored.size()})),
                                  static_cast<DWORD>(entries.size())};
    const size_t directoryBytes = sizeof(PackageEntry) * entries.size();
    std::vector<uint8_t> package(header.DirectoryOffset + directoryBytes);
    std::memcpy(package.data(), &header, sizeof header);
    std::copy(updateIniStored.begin(), updateIniStored.end(), package.begin() + sizeof header);
    // The guard keeps an empty entry list from handing entries.data() to memcpy.
    if (directoryBytes != 0) {
        std::memcpy(package.data() + header.DirectoryOffset, entries.data(), directoryBytes);
    }
    return package;
}

} // namespace

PackageOutline ReadFolderOutline(const std::string& folder, std::vector<RefusedFile>* refused) {
    const std::vector<MemberFile> members = PlanFolderMembers(folder, {}, refused);
    std::vector<PackageEntry> entries(members.size());
    std::vector<uint8_t> updateIni;
    bool updateIniFound = false;
    for (size_t i = 0; i < members.size(); ++i) {
        const PackageMemberInfo& member = members[i].member;
        PackageEntry& entry = entries[i];
        std::memcpy(entry.Name, member.name.data(), member.name.size());
        entry.Timestamp = member.timestamp;
        // Only the first member matching UpdateIniName is read and stored plain. A later match
        // takes the size-only path below.
        if (!updateIniFound && SameMemberName(member.name.c_str(), UpdateIniName)) {
            updateIniFound = true;
            updateIni = ReadWholeFile(members[i].path);
            entry.EntryFlags = MemberStored;
            entry.Size = static_cast<DWORD>(updateIni.size());
            entry.StoredSize = entry.Size;
            continue;
        }
        // Opening the file makes one that cannot be read fail here as build would. Its bytes are
        // never read, and StoredSize stays 0.
        const InputFile file(members[i].path);
        if (file.Size() > UINT32_MAX) {
            throw ToolError(members[i].path, "larger than 4 GiB, beyond what a package can hold");
        }
        entry.EntryFlags = member.compress ? MemberCompressed : MemberStored;
        entry.Size = static_cast<DWORD>(file.Size());
    }
    PackageOutline outline{Assemble(entries, updateIni), 0, true};
    // Literals take a control bit each; then the end marker and its word.
    const uint64_t directoryBytes = sizeof(PackageEntry) * entries.size();
    // This is an upper bound. It counts the header, the directory as literals (one control bit per
    // byte, rounded up to whole words), and the end marker with its word, and the loop below adds
    // each member at its aligned plain size.
    outline.packageBytes =
        sizeof(PackageHeader) + directoryBytes +
        (directoryBytes + ControlWordBits - 1) / ControlWordBits * ControlWordBytes +
        2 * ControlWordBytes;
    for (const PackageEntry& entry : entries) {
        outline.packageBytes += AlignedMemberSize(entry.Size);
    }
    return outline;
}

PackageOutline ReadPackageOutline(const PackageFile& file) {
    const auto whole = [&file] { return PackageOutline{file.Bytes(), file.length, false}; };
    const OpenedDirectory opened = TryOpenDirectory(file);
    if (opened.directory == nullptr) {
        return whole();
    }
    std::vector<PackageEntry> entries = opened.Entries();
    std::vector<uint8_t> stored;
    ULONGLONG offset = 0;
    const PackageEntry* updateIni =
        FindPackageMember(opened.directory.get(), UpdateIniName, &offset);
    if (updateIni != nullptr) {
        // If UPDATE.INI's stored bytes lie outside the file, the whole package is used so that the
        // program's code meets that failure too.
        if (CheckMemberPlace(file.length, updateIni, offset) != MemberDataRead) {
            return whole();
        }
        stored.resize(updateIni->StoredSize);
        file.Read(offset, stored.data(), stored.size());
    }
    // This is UPDATE.INI's position in the opened directory. With no UPDATE.INI it equals the
    // count, so every stored size is zeroed.
    const size_t kept =
        updateIni != nullptr
            ? static_cast<size_t>(updateIni - PackageEntries(opened.directory.get()))
            : entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i != kept) {
            entries[i].StoredSize = 0;
        }
    }
    return {Assemble(entries, stored), file.length, false};
}

// The outline is much shorter than the package it describes, so its length gives way to
// packageBytes.
UpdateSize SizeOfOutline(const PackageOutline& outline) {
    UpdateSize size = SizeOfPackage(outline.package);
    size.packageBytes = outline.packageBytes;
    size.upTo = outline.upTo;
    return size;
}
